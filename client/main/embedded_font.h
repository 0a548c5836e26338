// The interface font (Karla Regular, SIL Open Font License 1.1), embedded in
// the program image when the client is built.
#pragma once

#include <cstddef>

namespace tw {
extern const unsigned char kDedidGothicFontTTF[];
extern const size_t kDedidGothicFontTTFSize;
}  // namespace tw
