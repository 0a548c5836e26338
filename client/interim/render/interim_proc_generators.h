// Interim: simplified bodies of the procedural tree and rock generators
// (proc_tree.h, proc_rock.h) until the scenery area builds them in full.
// The tree is one tapered, twisted trunk with leaf cards in its crown; the
// rock is a noise-displaced icosphere, seated, with the toolkit's edge and
// cavity values and crease split (no scrapes, erosion or columnar shape).
// Both are pure functions of their inputs, like the real generators.
#pragma once

#include "client/render/proc_rock.h"
#include "client/render/proc_tree.h"
