#include "client/platform/platform_glue.h"

extern "C" {

void tw_platform_get_safe_area_insets(float* left, float* top, float* right, float* bottom) {
    for (float* out : {left, top, right, bottom})
        if (out != nullptr) *out = 0.0f;
}

}
