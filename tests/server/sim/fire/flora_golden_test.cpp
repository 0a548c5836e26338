// The flora golden in the server's build (the client's test programs check the same table).
#include "support/flora_golden.h"

namespace tw {
namespace {

TEST(FloraGolden, ServerBuildMatchesThePinnedRun) { flora_golden::check_all(flora_golden::table()); }

}  // namespace
}  // namespace tw
