// The flora golden in the client's build (the server's test programs check the same table).
#include "support/flora_golden.h"

namespace tw {
namespace {

TEST(FloraGolden, ClientBuildMatchesThePinnedRun) { flora_golden::check_all(flora_golden::table()); }

}  // namespace
}  // namespace tw
