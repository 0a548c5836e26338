// Interim: a simplified body of the procedural rock generator (proc_rock.h)
// until the scenery area builds it in full: a noise-displaced icosphere,
// edge-worn, seated, with the toolkit's edge and cavity values and crease
// split (no scrapes, thermal or droplet erosion, pebble abrasion, UV-sphere
// or columnar shapes). A pure function of its inputs, like the real one.
#pragma once

#include "client/render/proc_rock.h"
