#include "client/render/light_frame.h"

#include "client/render/render_pipeline.h"

#include <algorithm>

namespace tw {

bool upload_light_data(RenderPipeline& rp, const LightManager& lights) {
    if (rp.light_data.id == 0) return false;
    return gfx::update_image(rp.light_data, {lights.texels(), kLightTexelBytes});
}

void set_light_uniforms(FsParams& fs, const LightManager& lights, const std::array<float, 4>& focus_torch,
                        bool point_shadows, int ripple_count) {
    fs.u_blob_count[1] = static_cast<float>(std::min<size_t>(lights.lights().size(), kMaxLights));
    fs.u_blob_count[2] = static_cast<float>(std::clamp(ripple_count, 0, 32));
    // The number of live point-shadow slots, 0 with the shadows off (the
    // shaders only ask whether there is any).
    fs.u_fx_flags[1] = point_shadows ? static_cast<float>(std::max(lights.active_slot_count(), 0)) : 0.0f;
    std::copy(focus_torch.begin(), focus_torch.end(), fs.u_torch_focus);
}

}  // namespace tw
