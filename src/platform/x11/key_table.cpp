#include "platform/x11/key_table.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
// xkb.h names a field `explicit`, a C++ keyword; the rename only touches that field.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarvex::x11 {
namespace {

struct KeysymRow {
    std::uint16_t vk;
    std::uint32_t keysym;
    // Numpad digits share their key with the cursor keysyms of the first level.
    bool second_level = false;
};

constexpr KeysymRow kKeysyms[] = {
    {0x08, XK_BackSpace},
    {0x09, XK_Tab},
    {0x09, XK_ISO_Left_Tab},
    {0x0C, XK_Clear},
    {0x0D, XK_Return},
    {0x0D, XK_KP_Enter},
    {0x10, XK_Shift_L},
    {0x10, XK_Shift_R},
    {0x11, XK_Control_L},
    {0x11, XK_Control_R},
    {0x12, XK_Alt_L},
    {0x12, XK_Alt_R},
    {0x12, XK_ISO_Level3_Shift},
    {0x13, XK_Pause},
    {0x14, XK_Caps_Lock},
    {0x1B, XK_Escape},
    {0x20, XK_space},
    {0x21, XK_Prior},
    {0x22, XK_Next},
    {0x23, XK_End},
    {0x24, XK_Home},
    {0x25, XK_Left},
    {0x26, XK_Up},
    {0x27, XK_Right},
    {0x28, XK_Down},
    {0x29, XK_Select},
    {0x2B, XK_Execute},
    {0x2C, XK_Print},
    {0x2C, XK_Sys_Req},
    {0x2D, XK_Insert},
    {0x2E, XK_Delete},
    {0x2F, XK_Help},
    {0x5B, XK_Super_L},
    {0x5C, XK_Super_R},
    {0x5D, XK_Menu},
    {0x5F, XF86XK_Sleep},
    {0x60, XK_KP_0, true},
    {0x61, XK_KP_1, true},
    {0x62, XK_KP_2, true},
    {0x63, XK_KP_3, true},
    {0x64, XK_KP_4, true},
    {0x65, XK_KP_5, true},
    {0x66, XK_KP_6, true},
    {0x67, XK_KP_7, true},
    {0x68, XK_KP_8, true},
    {0x69, XK_KP_9, true},
    {0x6A, XK_KP_Multiply},
    {0x6B, XK_KP_Add},
    {0x6C, XK_KP_Separator},
    {0x6D, XK_KP_Subtract},
    {0x6E, XK_KP_Decimal, true},
    {0x6F, XK_KP_Divide},
    {0x90, XK_Num_Lock},
    {0x91, XK_Scroll_Lock},
    {0xA0, XK_Shift_L},
    {0xA1, XK_Shift_R},
    {0xA2, XK_Control_L},
    {0xA3, XK_Control_R},
    {0xA4, XK_Alt_L},
    {0xA5, XK_Alt_R},
    {0xA5, XK_ISO_Level3_Shift},
    {0xA6, XF86XK_Back},
    {0xA7, XF86XK_Forward},
    {0xA8, XF86XK_Reload},
    {0xA9, XF86XK_Stop},
    {0xAA, XF86XK_Search},
    {0xAB, XF86XK_Favorites},
    {0xAC, XF86XK_HomePage},
    {0xAD, XF86XK_AudioMute},
    {0xAE, XF86XK_AudioLowerVolume},
    {0xAF, XF86XK_AudioRaiseVolume},
    {0xB0, XF86XK_AudioNext},
    {0xB1, XF86XK_AudioPrev},
    {0xB2, XF86XK_AudioStop},
    {0xB3, XF86XK_AudioPlay},
    {0xB4, XF86XK_Mail},
    {0xB5, XF86XK_AudioMedia},
    {0xB6, XF86XK_MyComputer},
    {0xB7, XF86XK_Calculator},
    {0xBA, XK_semicolon},
    {0xBB, XK_equal},
    {0xBC, XK_comma},
    {0xBD, XK_minus},
    {0xBE, XK_period},
    {0xBF, XK_slash},
    {0xC0, XK_grave},
    {0xDB, XK_bracketleft},
    {0xDC, XK_backslash},
    {0xDD, XK_bracketright},
    {0xDE, XK_apostrophe},
    {0xE2, XK_less},
};

// Windows numbers the mouse buttons 1 left, 2 right, 4 middle, 5 and 6 the side
// buttons; X numbers them 1 left, 2 middle, 3 right, 8 and 9 the side buttons.
constexpr KeyTable::ButtonBit kButtons[] = {{0x01, 1}, {0x02, 3}, {0x04, 2}, {0x05, 8}, {0x06, 9}};

// Keysym rows generated for ranges: digits, letters, F1-F24.
std::vector<KeysymRow> all_keysym_rows() {
    std::vector<KeysymRow> rows(std::begin(kKeysyms), std::end(kKeysyms));
    for (std::uint16_t i = 0; i < 10; ++i)
        rows.push_back({std::uint16_t(0x30 + i), std::uint32_t(XK_0 + i)});
    for (std::uint16_t i = 0; i < 26; ++i)
        rows.push_back({std::uint16_t(0x41 + i), std::uint32_t(XK_a + i)});
    for (std::uint16_t i = 0; i < 24; ++i)
        rows.push_back({std::uint16_t(0x70 + i), std::uint32_t(XK_F1 + i)});
    return rows;
}

void add_key(KeyTable& table, std::uint16_t vk, std::uint8_t keycode) {
    const auto same = [&](const KeyTable::KeyBit& bit) {
        return bit.vk == vk && bit.keycode == keycode;
    };
    if (std::none_of(table.keys.begin(), table.keys.end(), same))
        table.keys.push_back({vk, keycode});
}

void add_keysym_keys(xcb_connection_t* connection, KeyTable& table) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(
            connection,
            xcb_get_keyboard_mapping(connection, first, static_cast<std::uint8_t>(count)), nullptr),
        &std::free);
    if (!mapping)
        return;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int per_keycode = mapping->keysyms_per_keycode;
    const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
    for (const KeysymRow& row : all_keysym_rows()) {
        for (int k = 0; k < count && (k + 1) * per_keycode <= total; ++k) {
            const xcb_keysym_t* column = keysyms + k * per_keycode;
            const bool match = column[0] == row.keysym ||
                               (row.second_level && per_keycode > 1 && column[1] == row.keysym);
            if (match)
                add_key(table, row.vk, static_cast<std::uint8_t>(first + k));
        }
    }
}

// F13-F24 by their XKB key names <FK13>..<FK24>.
void add_named_function_keys(xcb_connection_t* connection, KeyTable& table) {
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return;
    std::unique_ptr<xcb_xkb_use_extension_reply_t, decltype(&std::free)> use(
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, 1, 0), nullptr),
        &std::free);
    if (!use || !use->supported)
        return;
    std::unique_ptr<xcb_xkb_get_names_reply_t, decltype(&std::free)> names(
        xcb_xkb_get_names_reply(
            connection,
            xcb_xkb_get_names(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES),
            nullptr),
        &std::free);
    if (!names || !(names->which & XCB_XKB_NAME_DETAIL_KEY_NAMES))
        return;
    xcb_xkb_get_names_value_list_t list{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(names.get()), names->nTypes,
                                        names->indicators, names->virtualMods, names->groupNames,
                                        names->nKeys, names->nKeyAliases, names->nRadioGroups,
                                        names->which, &list);
    if (!list.keyNames)
        return;
    for (int i = 0; i < names->nKeys; ++i) {
        const char* name = list.keyNames[i].name;
        if (name[0] != 'F' || name[1] != 'K' || name[2] < '0' || name[2] > '9' || name[3] < '0' ||
            name[3] > '9') {
            continue;
        }
        const int number = (name[2] - '0') * 10 + (name[3] - '0');
        if (number < 13 || number > 24)
            continue;
        add_key(table, static_cast<std::uint16_t>(0x70 + number - 1),
                static_cast<std::uint8_t>(names->firstKey + i));
    }
}

}  // namespace

KeyTable build_key_table(xcb_connection_t* connection) {
    KeyTable table;
    add_keysym_keys(connection, table);
    add_named_function_keys(connection, table);
    table.buttons.assign(std::begin(kButtons), std::end(kButtons));
    for (const KeyTable::KeyBit& bit : table.keys)
        table.keycodes.set(bit.keycode);
    for (const KeyTable::ButtonBit& bit : table.buttons)
        table.button_mask |= std::uint64_t{1} << bit.button;
    return table;
}

}  // namespace tarvex::x11
