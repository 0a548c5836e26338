#pragma once
// Items for the tome's tests: a category, a kind, a slot byte, a stored
// definition id and a stack count.
#include <cstdint>

#include "shared/protocol/records.h"

namespace tw::inv::test {

inline InventoryItem make_item(uint8_t category, uint8_t kind, uint8_t slot_byte = 0, uint16_t def_id = 0,
                               uint8_t count = 1) {
    InventoryItem it;
    it.category = category;
    it.subtype = kind;
    it.targetBone = slot_byte;
    it.count = count;
    it.itemDefId = def_id;
    return it;
}

}  // namespace tw::inv::test
