// What the frame does with its lights once they are culled: the light data
// image goes up in one call, and the lit and grass programs learn the light
// count, the ripple count, whether point shadows are sampled and the torch
// the focus term follows. The frame passes the manager's slots to the
// point-shadow pass (FrameInputs::point_slots).
#pragma once

#include "client/render/light_manager.h"
#include "client/render/uniform_blocks.h"

#include <array>

namespace tw {

class RenderPipeline;

// Uploads all 40,960 bytes of the light data image; false when the image
// is absent or the update failed.
bool upload_light_data(RenderPipeline& rp, const LightManager& lights);

void set_light_uniforms(FsParams& fs, const LightManager& lights, const std::array<float, 4>& focus_torch,
                        bool point_shadows, int ripple_count);

}  // namespace tw
