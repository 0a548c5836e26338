// The build's own version text and commit, stamped when the programs are
// built (cmake/TwBuildStamp.cmake): the release tag and the commit's first
// seven digits ("0.2.0-356ccda"), the seven digits alone when no release is
// tagged, "dev" outside a git checkout.
#pragma once

namespace tw {

const char* build_version_text();
// The full commit hash (40 lower-case hexadecimal digits), or "" outside a
// git checkout.
const char* build_commit_sha();

}  // namespace tw
