#pragma once
// Item links in chat text: a line is cut into plain and link spans
// ("[item:<id>]" or "[item:<id>:<seed>]", 1-5 digits each, at most 65535,
// the id never 0); a linked definition is described by name, category,
// detail, weight and colour; and a speech bubble lays the spans out into
// positioned runs wrapped at 240 pixels. The text of a line is only ever
// data: it is measured and drawn as it stands, never used as a format.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ImFont;

namespace tw {

struct ChatTextSpan {
    bool is_item_link = false;
    std::string text;          // plain text, or the whole token "[" .. "]" as it stood
    uint16_t item_def_id = 0;  // 0 for plain text
    uint16_t item_seed = 0;    // 0 for plain text and links without a seed
};

// The spans of a line in text order; adjacent plain text is one span and
// the spans' texts put together give back the line exactly.
std::vector<ChatTextSpan> parse_chat_item_spans(std::string_view text);

namespace detail {
// Appends plain text: nothing for empty text; onto the last span when it is plain.
void append_plain_span(std::vector<ChatTextSpan>& spans, std::string_view text);
}  // namespace detail

struct ResolvedItemLinkInfo {
    std::string name;
    std::string category;
    std::string detail;
    float weight_kg = 0.0f;
    float color[4] = {0, 0, 0, 0};
};

// Ids above 0xF000 are the built-in definitions (weapons, off-hands,
// armour pieces, materials and trophies, quest items); everything else is
// a catalogue definition of the backend.
inline constexpr uint16_t kCatalogItemDefMax = 0xF000;
inline constexpr size_t kItemDetailMax = 159;
ResolvedItemLinkInfo describe_item_def_link(uint16_t item_def_id, uint16_t item_seed);

// One positioned piece of a bubble's wrapped text (relative to the text origin).
struct BubbleRun {
    float x = 0.0f, y = 0.0f;
    float width = 0.0f, height = 0.0f;
    std::string text;
    bool is_item_link = false;
    uint16_t item_def_id = 0, item_seed = 0;
    float color[4] = {0, 0, 0, 0};  // the link colour; zero for plain text
};

inline constexpr float kBubbleWrap_px = 240.0f;

// The run layout of one bubble box: the pen, the line height, the runs and
// the widest line. `measure` gives a text's width and height unwrapped.
struct BubbleLayout {
    std::function<void(std::string_view, float& w, float& h)> measure;
    float line_height = 0.0f;
    float x = 0.0f, y = 0.0f;
    float widest = 0.0f;
    std::vector<BubbleRun> runs;
    float wrap = kBubbleWrap_px;  // a run that would end past this starts a new line
    // A plain piece wider than the wrap on a line of its own is cut where
    // it reaches the wrap (the chat window, whose box is fixed); a bubble
    // leaves it whole and grows to hold it.
    bool cut_long_words = false;
    void restart() {
        x = y = widest = 0.0f;
        runs.clear();
    }
};
// Measures the layout's runs with `font` at `font_size`, unwrapped.
void measure_runs_with_font(BubbleLayout& layout, ImFont* font, float font_size);
void append_bubble_run(BubbleLayout& layout, std::string_view text, bool is_link, uint16_t def_id, uint16_t seed,
                       const float color[4]);
// A whole line into the layout: each link as "[" + its item's name + "]" in
// the item's colour; plain text as every blank on its own and every stretch
// of non-blanks as one piece.
void layout_bubble_line(BubbleLayout& layout, std::string_view line);
// Plain text into the layout the same way: every blank on its own, every
// stretch of non-blanks as one piece, no links.
void layout_plain_text(BubbleLayout& layout, std::string_view text);

}  // namespace tw
