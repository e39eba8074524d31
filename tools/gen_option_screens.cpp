// gen_option_screens: lays out the option-screen table (data/option_screens.h)
// in every language and writes it as data/option_screens.cpp.
//
//   gen_option_screens <output .cpp>
//   gen_option_screens --check <.cpp>   fails when the file differs from a fresh run
//
// The screens' fields are listed below: label, choice group and count, and
// the other texts a screen draws at a field (numbers, marks, alternative
// labels). The x of every label and value is computed from the lengths of
// the texts in each language (6 pixels per character): the fields of a row
// follow one another with one character between label and value and between
// fields, closer where a row would not fit otherwise; the values of the two
// rows line up when the rows allow it. Row 11 must end by pixel 145, row 12
// by the page arrow at 138. A screen that cannot be fitted fails the run,
// naming screen, language and row.
//
// The output is checked in; `cmake --build build --target option_screens`
// rewrites it, and a test compares it with a fresh run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/txt_data.h"
#include "services/txt.h"

namespace {

constexpr int NONE = 255;
constexpr int OWN = 254;
constexpr int CHAR_W = 6;
constexpr int ROW11_END = 145;
constexpr int ROW12_END = 138;  // the page arrow
constexpr int LANGS = 8;

const char* const lang_names[LANGS] = {"en", "fr", "de", "it", "es", "pt", "ru", "ja"};

// A text: (group, item) of the text tables, or a literal drawn by the code.
struct TextRef {
    int group;
    int item;
    const char* literal;
};

TextRef T(int group, int item)
{
    return {group, item, nullptr};
}

TextRef L(const char* literal)
{
    return {-1, 0, literal};
}

struct Field {
    int label = NONE;           // label item, in the screen's label group
    int label_group = -1;       // another label group for this field
    int group = NONE;           // choice group, NONE or OWN
    int count = 0;              // choice count
    int own = 0;                // characters of a value the screen draws itself
    std::vector<TextRef> alt_labels;  // other texts drawn at the label x
    std::vector<TextRef> values;      // other texts drawn at the value x
    bool hash = false;          // "#" drawn 6 pixels left of the value
    int suffix = 0;             // characters drawn right after the value area
    bool tight = false;         // the value follows the label without a space
    bool at_value_of_2 = false; // drawn at field 2's value x instead of its own
};

struct Screen {
    int id;
    const char* what;
    Field f[4];
    TextRef prefix[2] = {L(""), L("")};  // text at x 0 of row 11 and row 12
    bool row12_as_row11 = false;         // field 2 at field 0's columns
    bool rows_apart = false;             // the rows are never lined up
};

// Field builders.
Field choice(int label, int group, int count)
{
    Field f;
    f.label = label;
    f.group = group;
    f.count = count;
    return f;
}

Field label_only(int label)
{
    Field f;
    f.label = label;
    return f;
}

Field own_value(int label, int chars)
{
    Field f;
    f.label = label;
    f.own = chars;
    return f;
}

Field with_hash(Field f)
{
    f.hash = true;
    return f;
}

Field none()
{
    return Field{};
}

const Field YES_NO_3 = choice(NONE, 1, 2);

// Owner texts of the relay conflict screens, drawn after "on".
std::vector<TextRef> conflict_owners()
{
    return {T(63, 0), T(63, 1), T(23, 25), T(5, 10), T(5, 11), T(5, 12), T(5, 13),
            T(89, 0), T(89, 1), T(89, 2), T(89, 3), T(89, 4), T(89, 5)};
}

std::vector<Screen> screens()
{
    std::vector<Screen> s;
    auto add = [&](int id, const char* what, Field f0, Field f1, Field f2, Field f3) {
        Screen sc{};
        sc.id = id;
        sc.what = what;
        sc.f[0] = f0;
        sc.f[1] = f1;
        sc.f[2] = f2;
        sc.f[3] = f3;
        s.push_back(sc);
        return &s.back();
    };

    // Set points.
    add(0, "set point source and type", choice(0, 28, 6), choice(1, 51, 5), own_value(0, 1),
        choice(23, 47, 8));
    {
        Field relay = with_hash(choice(2, 28, 7));
        relay.alt_labels = {T(24, 17)};
        add(1, "set point out of range and relay", choice(0, 28, 6), choice(21, 1, 2), none(), relay);
    }
    add(2, "set point relay", none(), none(), own_value(0, 1), with_hash(choice(2, 28, 7)));
    {
        Field number = own_value(3, 1);
        number.tight = true;
        add(3, "relay hold and state", choice(27, 72, 3), none(), number, choice(4, 29, 2));
    }
    // Display and measurement lines.
    add(4, "display lines", choice(5, 51, 4), choice(6, 51, 4), choice(7, 51, 4), choice(8, 51, 4));
    add(5, "error display", none(), none(), choice(24, 61, 2), none());
    add(6, "line resolutions", choice(9, 30, 5), choice(10, 30, 5), choice(11, 30, 5), choice(12, 30, 5));
    add(7, "averaging a, b", label_only(17), choice(13, 31, 5), label_only(18), choice(13, 31, 5));
    add(8, "averaging c, d", label_only(19), choice(13, 31, 5), label_only(20), choice(13, 31, 5));
    add(9, "compensation a, b", label_only(17), choice(16, 32, 12), label_only(18), choice(16, 32, 12));
    add(10, "compensation c, d", label_only(19), choice(16, 32, 12), label_only(20), choice(16, 32, 12));
    add(11, "temperature source of channel A", none(), none(), choice(14, 75, 3), none());
    add(12, "drift control A, B", label_only(14), choice(26, 67, 2), label_only(15), choice(26, 67, 2));
    add(13, "drift control and pH buffer", choice(26, 67, 2), none(), none(), choice(22, 37, 11));
    // System.
    {
        Field scope = choice(1, 48, 3);
        scope.suffix = 1;  // "?"
        add(14, "reset", scope, YES_NO_3, label_only(0), none());
    }
    add(15, "language", choice(2, 39, 8), none(), label_only(0), none());
    // Relays.
    add(16, "set relays 1 to 4", choice(3, 42, 2), choice(4, 42, 2), choice(5, 42, 2), choice(6, 42, 2));
    add(17, "set relays 5, 6", none(), none(), choice(7, 42, 2), choice(8, 42, 2));
    add(18, "auto-range relay", choice(17, 28, 7), none(), choice(11, 29, 2), none());
    add(19, "cleaning relay state", none(), none(), choice(11, 29, 2), none());
    add(20, "alarm or cleaning relay", choice(19, 63, 2), none(), choice(17, 28, 7), none());
    add(21, "alarm conditions", label_only(16), none(), choice(NONE, 49, 12), YES_NO_3);
    add(22, "hold outputs", choice(21, 1, 2), none(), choice(20, 28, 2), choice(9, 64, 3));
    add(23, "reset system?", label_only(1), label_only(12), choice(15, 1, 2), none());
    add(24, "reset meter calibration?", label_only(1), label_only(13), choice(15, 1, 2), none());
    add(25, "reset analog calibration?", label_only(1), label_only(14), choice(15, 1, 2), none());
    add(26, "unlock calibration", choice(18, 1, 2), none(), label_only(0), none());
    // Analog outputs.
    add(27, "analog output source and range", choice(0, 28, 4), choice(1, 51, 5), own_value(0, 1),
        choice(5, 53, 2))->row12_as_row11 = true;
    add(28, "analog output type and alarm", choice(0, 28, 4), choice(13, 52, 4), choice(2, 46, 3), none());
    add(29, "analog output decades", none(), none(), choice(0, 28, 4), choice(6, 28, 4));
    add(30, "analog output hold mode", choice(0, 28, 4), label_only(26), choice(NONE, 50, 2), none());
    // Calibration.
    add(31, "pH calibration type", label_only(7), label_only(12), choice(13, 55, 3), none());
    add(32, "temperature calibration type", label_only(8), label_only(12), choice(13, 55, 2),
        choice(NONE, 56, 2));
    {
        Field title = label_only(9);
        title.alt_labels = {T(26, 8)};
        Field zero;
        zero.values = {T(96, 0)};
        zero.at_value_of_2 = true;
        add(33, "resistivity calibration type", title, label_only(12), choice(13, 55, 3), zero);
    }
    add(34, "oxygen calibration type", label_only(10), label_only(12), choice(13, 55, 3), choice(NONE, 74, 2));
    add(35, "ozone calibration", label_only(11), label_only(12), label_only(14), choice(NONE, 74, 2));
    add(36, "sensor types (not opened)", label_only(15), choice(17, 59, 14), label_only(16), choice(17, 59, 14));
    {
        Field param;
        param.group = OWN;
        param.count = 76;
        param.own = 8;  // the parameter name of the line
        add(37, "quick setup line and analog output", choice(NONE, 51, 2), param, choice(18, 1, 2), none());
    }
    add(38, "quick setup set point", own_value(NONE, 1), choice(25, 1, 2), own_value(0, 1), choice(23, 47, 8));
    add(39, "menu locks 1", choice(19, 1, 2), none(), choice(20, 1, 2), none());
    add(40, "menu locks 2", choice(21, 1, 2), none(), choice(22, 1, 2), none());
    add(41, "menu locks 3", choice(23, 1, 2), none(), choice(24, 1, 2), none());
    add(42, "backlight", none(), none(), choice(25, 65, 3), none());
    // PID.
    add(43, "PID display", none(), none(), choice(0, 1, 2), none());
    add(44, "PID relays", choice(NONE, 66, 2), choice(NONE, 70, 2), choice(NONE, 28, 7), choice(NONE, 28, 7));
    add(45, "PID analog outputs", choice(NONE, 66, 2), none(), choice(NONE, 28, 4), choice(NONE, 28, 4));
    {
        Field owner = own_value(3, 0);
        owner.values = conflict_owners();
        owner.alt_labels = {};
        add(46, "stop relay on (PID relay)", with_hash(own_value(2, 1)), none(), owner, YES_NO_3);
        add(50, "stop relay on (PID or output)", with_hash(own_value(2, 1)), none(), owner, YES_NO_3);
        add(52, "stop relay on (auto-range)", with_hash(own_value(2, 1)), none(), owner, YES_NO_3);
    }
    add(47, "stop analog output on measurement", own_value(4, 1), none(), own_value(5, 1), YES_NO_3);
    add(48, "stop analog output on PID", own_value(4, 1), none(), label_only(6), YES_NO_3);
    add(49, "USB hold", label_only(7), none(), choice(NONE, 68, 2), none());
    add(51, "calibration compensation", label_only(9), none(), choice(NONE, 32, 12), none());
    add(53, "PID relay hold", label_only(10), none(), choice(11, 76, 2), none());
    add(54, "PID analog output hold", label_only(10), none(), choice(12, 77, 2), none());
    // Digital sensor.
    add(55, "lifetime indicator", choice(13, 1, 2), none(), choice(14, 1, 2), choice(15, 28, 7));
    {
        Field maint = choice(1, 1, 2);
        maint.label_group = 83;
        add(56, "time to maintenance", maint, none(), choice(14, 1, 2), choice(15, 28, 7));
        Field adapt = choice(2, 1, 2);
        adapt.label_group = 83;
        add(57, "adaptive calibration timer", adapt, none(), choice(14, 1, 2), choice(15, 28, 7));
    }
    // The cycle limit screens: the counter's name, then "Max" before the
    // limit's three digits, which the cycle-limit page draws (at x 48 after
    // "CIP"/"SIP", at x 90 after "Autoclave"); row 12 keeps its own columns.
    add(58, "CIP cycle limit", label_only(16), own_value(19, 3), choice(14, 1, 2), choice(15, 28, 7))
        ->rows_apart = true;
    add(59, "SIP cycle limit", label_only(17), own_value(19, 3), choice(14, 1, 2), choice(15, 28, 7))
        ->rows_apart = true;
    add(60, "autoclave cycle limit", label_only(18), own_value(19, 3), choice(14, 1, 2), choice(15, 28, 7))
        ->rows_apart = true;
    add(61, "channel setup", choice(20, 78, 2), none(), choice(21, 59, 14), none());
    add(62, "display sensor monitoring", label_only(22), none(), choice(NONE, 80, 2), choice(NONE, 81, 4));
    add(63, "reset time to maintenance", none(), none(), choice(0, 1, 2), none());
    add(64, "reset CIP, SIP", choice(1, 1, 2), none(), choice(2, 1, 2), none());
    add(65, "reset autoclave, lifetime", choice(3, 1, 2), none(), choice(4, 1, 2), none());
    add(66, "PID analog output sides", label_only(5), none(), none(), choice(NONE, 91, 2));
    add(67, "sampling rate", label_only(6), none(), choice(NONE, 94, 4), label_only(7));
    add(68, "optical oxygen calibration type", label_only(27), label_only(12), choice(13, 55, 3),
        choice(NONE, 74, 2));
    add(69, "calibration out of limit", label_only(9), none(), choice(10, 1, 2), none());
    add(70, "reset lifetime", none(), none(), choice(4, 1, 2), none());
    add(71, "sensor model", none(), none(), none(), choice(13, 95, 3));
    // The transfer page draws the ratio after "Transfer Ratio="; the
    // frequency is "5 KHz" or "10 KHz".
    add(72, "transfer ratio and frequency", own_value(11, 3), none(), own_value(12, 6), none());
    {
        Field slope;
        slope.group = OWN;
        slope.count = 2;
        slope.values = {L("[mV/pH]"), L("[%]")};
        Field offset;
        offset.group = OWN;
        offset.count = 2;
        offset.values = {L("[mV]"), L("[pH]")};
        add(73, "calibration info units", label_only(14), slope, label_only(15), offset);
    }
    add(74, "SI units mode", none(), none(), none(), YES_NO_3)->prefix[1] = L("SI Units Mode = ");
    add(75, "process stress", none(), none(), none(), choice(16, 31, 5))->prefix[0] = T(21, 5);

    // Ids without a row above are never opened: an empty record.
    std::vector<Screen> all(76);
    for (int id = 0; id < 76; ++id) {
        all[id].id = id;
        all[id].what = "unused";
        for (Field& f : all[id].f)
            f = none();
    }
    for (const Screen& sc : s)
        all[sc.id] = sc;
    return all;
}

int label_group(int id)
{
    if (id <= 13 || id == 38)
        return 23;
    if (id <= 26)
        return 24;
    if (id <= 37 || (id >= 39 && id <= 42) || id == 68)
        return 25;
    if (id <= 62)
        return 26;
    return 27;
}

std::string text_of(const TextRef& t, int lang)
{
    if (t.group < 0)
        return t.literal;
    char buf[TXT_BUF_LEN];
    txt_copy(txt_offset(static_cast<uint8_t>(t.group), static_cast<uint8_t>(t.item), static_cast<uint8_t>(lang)),
             buf);
    return buf;
}

// Width in pixels; trailing spaces of a prefix do not count.
int width_of(const TextRef& t, int lang, bool trim = false)
{
    std::string s = text_of(t, lang);
    if (trim)
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
    return static_cast<int>(s.size()) * CHAR_W;
}

bool has_value(const Field& f)
{
    return f.group != NONE || f.own > 0 || !f.values.empty();
}

int label_width(const Screen& sc, int field, int lang)
{
    const Field& f = sc.f[field];
    int w = 0;
    if (f.label != NONE)
        w = width_of(T(f.label_group >= 0 ? f.label_group : label_group(sc.id), f.label), lang);
    for (const TextRef& t : f.alt_labels)
        w = std::max(w, width_of(t, lang));
    return w;
}

bool has_label(const Screen& sc, int field)
{
    return sc.f[field].label != NONE || !sc.f[field].alt_labels.empty();
}

int value_width(const Field& f, int lang)
{
    int w = f.own * CHAR_W;
    if (f.group < OWN)
        for (int i = 0; i < f.count; ++i)
            w = std::max(w, width_of(T(f.group, i), lang));
    for (const TextRef& t : f.values)
        w = std::max(w, width_of(t, lang));
    return w;
}

struct Layout {
    int label_x[4] = {0, 0, 0, 0};
    int value_x[4] = {0, 0, 0, 0};
    int value_w[4] = {0, 0, 0, 0};
};

// The spaces of a row that may be left out when the row does not fit
// otherwise: the one after a label (before its value or before the next
// label). Leaving out the space after a label that ends in '=', ':', '?',
// '#' or a space costs 1, after any other label 10; the cheapest set of
// spaces that makes the row fit is left out.
constexpr int COST_PUNCT = 1;
constexpr int COST_WORD = 10;

int gap_cost(const std::string& label)
{
    if (label.empty())
        return COST_WORD;
    char c = label.back();
    bool punct = c == '=' || c == ':' || c == '?' || c == '#' || c == ' ';
    return punct ? COST_PUNCT : COST_WORD;
}

std::string label_text(const Screen& sc, int field, int lang)
{
    const Field& fd = sc.f[field];
    if (fd.label == NONE)
        return std::string();
    return text_of(T(fd.label_group >= 0 ? fd.label_group : label_group(sc.id), fd.label), lang);
}

// Lays out one row from the left. Bit i of dropped leaves out the i-th
// space after a label; min_lx / min_vx hold positions the fields must not
// start before (for lining up the rows). Returns the row's end; cost and
// gaps give the cost of the spaces left out and how many could be.
int layout_row(const Screen& sc, int row, int lang, unsigned dropped, const int* min_lx, const int* min_vx,
               Layout& out, int& cost, int& gaps)
{
    int x = width_of(sc.prefix[row], lang, true);
    bool after_label = false;  // the last thing on the row is a label without a value
    std::string last_label;
    cost = 0;
    gaps = 0;
    auto optional_gap = [&](const std::string& label) {
        bool drop = (dropped >> gaps) & 1u;
        ++gaps;
        if (drop)
            cost += gap_cost(label);
        return drop ? 0 : CHAR_W;
    };
    for (int k = 0; k < 2; ++k) {
        int f = row * 2 + k;
        const Field& fd = sc.f[f];
        if (fd.at_value_of_2)
            continue;
        if (has_label(sc, f)) {
            if (after_label)
                x += optional_gap(last_label);
            else if (x > 0)
                x += CHAR_W;
            x = std::max(x, min_lx[f]);
            out.label_x[f] = x;
            x += label_width(sc, f, lang);
            after_label = true;
            last_label = label_text(sc, f, lang);
        }
        if (has_value(fd)) {
            int gap = 0;
            if (has_label(sc, f))
                gap = fd.tight ? 0 : optional_gap(last_label);
            else if (x > 0)
                gap = CHAR_W;
            after_label = false;
            if (fd.hash)
                gap += CHAR_W;
            x = std::max(x + gap, min_vx[f]);
            out.value_x[f] = x;
            out.value_w[f] = value_width(fd, lang);
            x += out.value_w[f] + fd.suffix * CHAR_W;
        }
    }
    if (row == 1 && sc.f[3].at_value_of_2) {
        out.value_x[3] = out.value_x[2];
        out.value_w[3] = value_width(sc.f[3], lang);
        x = std::max(x, out.value_x[3] + out.value_w[3]);
    }
    return x;
}

bool fits(int row, int end)
{
    return end <= (row == 0 ? ROW11_END : ROW12_END);
}

// The cheapest way to fit a row (dropped spaces), or -1.
int fit_row(const Screen& sc, int row, int lang, const int* min_lx, const int* min_vx, Layout& out,
            unsigned& dropped)
{
    int best = -1;
    Layout probe = out;
    int cost = 0, gaps = 0;
    layout_row(sc, row, lang, 0, min_lx, min_vx, probe, cost, gaps);
    for (unsigned mask = 0; mask < (1u << gaps); ++mask) {
        Layout l = out;
        int end = layout_row(sc, row, lang, mask, min_lx, min_vx, l, cost, gaps);
        if (fits(row, end) && (best < 0 || cost < best)) {
            best = cost;
            dropped = mask;
            probe = l;
        }
    }
    if (best >= 0)
        out = probe;
    return best;
}

// The layout of a screen in a language, or false. The values of the two
// rows (and the second labels) are lined up when that leaves out no more
// spaces than laying the rows out alone.
bool layout_screen(const Screen& sc, int lang, Layout& best, std::string& why, int& cost_used)
{
    const int zero[4] = {0, 0, 0, 0};
    Layout plain;
    unsigned d0 = 0, d1 = 0;
    int c0 = fit_row(sc, 0, lang, zero, zero, plain, d0);
    int c1 = fit_row(sc, 1, lang, zero, zero, plain, d1);
    if (c0 < 0 || c1 < 0) {
        why = c0 < 0 ? "row 11" : "row 12";
        return false;
    }
    int min_lx[4] = {0, 0, 0, 0};
    int min_vx[4] = {0, 0, 0, 0};
    for (int k = 0; k < 2; ++k) {
        int a = k, b = k + 2;
        if (k == 1 && has_label(sc, a) && has_label(sc, b))
            min_lx[a] = min_lx[b] = std::max(plain.label_x[a], plain.label_x[b]);
        if (has_value(sc.f[a]) && has_value(sc.f[b]) && !sc.f[b].at_value_of_2)
            min_vx[a] = min_vx[b] = std::max(plain.value_x[a], plain.value_x[b]);
    }
    Layout aligned;
    unsigned a0 = 0, a1 = 0;
    int ac0 = fit_row(sc, 0, lang, min_lx, min_vx, aligned, a0);
    int ac1 = fit_row(sc, 1, lang, min_lx, min_vx, aligned, a1);
    bool use_aligned = !sc.rows_apart && ac0 >= 0 && ac1 >= 0 && ac0 + ac1 <= c0 + c1;
    best = use_aligned ? aligned : plain;
    cost_used = use_aligned ? ac0 + ac1 : c0 + c1;
    if (sc.row12_as_row11 && (best.label_x[2] != best.label_x[0] || best.value_x[2] != best.value_x[0])) {
        why = "field 2 cannot share field 0's columns";
        return false;
    }
    return true;
}

std::string english(const TextRef& t)
{
    return text_of(t, 0);
}

// A comment naming the screen's texts in English.
std::string describe(const Screen& sc)
{
    std::ostringstream c;
    c << sc.id << ' ' << sc.what;
    for (int row = 0; row < 2; ++row) {
        c << (row == 0 ? ": " : " / ");
        std::vector<std::string> parts;
        if (sc.prefix[row].group >= 0 || std::strlen(sc.prefix[row].literal) > 0)
            parts.push_back("\"" + english(sc.prefix[row]) + "\"");
        for (int k = 0; k < 2; ++k) {
            int f = row * 2 + k;
            const Field& fd = sc.f[f];
            if (fd.label != NONE)
                parts.push_back("\"" + english(T(fd.label_group >= 0 ? fd.label_group : label_group(sc.id), fd.label)) +
                                "\"");
            if (fd.group < OWN)
                parts.push_back("[" + english(T(fd.group, 0)) + (fd.count > 1 ? ".." : "") + "]");
            else if (has_value(fd))
                parts.push_back("[..]");
        }
        if (parts.empty())
            c << "-";
        for (size_t i = 0; i < parts.size(); ++i)
            c << (i ? " " : "") << parts[i];
    }
    return c.str();
}

std::string row4(const int* v)
{
    std::ostringstream o;
    o << '{' << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << '}';
    return o.str();
}

std::string per_language(const Layout* lay, int which)
{
    std::ostringstream o;
    o << '{';
    for (int lang = 0; lang < LANGS; ++lang) {
        const int* v = which == 0 ? lay[lang].label_x : which == 1 ? lay[lang].value_x : lay[lang].value_w;
        o << (lang == 0 ? "" : lang == 4 ? ",\n      " : ", ") << row4(v);
    }
    o << '}';
    return o.str();
}

// K720_LAYOUT_DUMP: the rows as text, with the widest value of each field
// (for reviewing the layout; Russian and Japanese bytes show as '?').
void dump(const Screen& sc, const Layout* lay)
{
    for (int lang = 0; lang < LANGS; ++lang) {
        std::string rows[2] = {std::string(24, '.'), std::string(23, '.') + "$"};
        auto put = [&](int row, int x, const std::string& t) {
            for (size_t i = 0; i < t.size(); ++i) {
                size_t c = static_cast<size_t>(x / CHAR_W) + i;
                if (c < rows[row].size()) {
                    unsigned char b = static_cast<unsigned char>(t[i]);
                    rows[row][c] = (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '?';
                }
            }
        };
        for (int row = 0; row < 2; ++row)
            put(row, 0, text_of(sc.prefix[row], lang));
        for (int f = 0; f < 4; ++f) {
            const Field& fd = sc.f[f];
            int row = f / 2;
            if (fd.label != NONE)
                put(row, lay[lang].label_x[f],
                    text_of(T(fd.label_group >= 0 ? fd.label_group : label_group(sc.id), fd.label), lang));
            if (has_value(fd)) {
                std::string v(static_cast<size_t>(lay[lang].value_w[f] / CHAR_W), 'v');
                if (fd.group < OWN) {
                    std::string widest;
                    for (int i = 0; i < fd.count; ++i) {
                        std::string t = text_of(T(fd.group, i), lang);
                        if (t.size() > widest.size())
                            widest = t;
                    }
                    v = widest;
                }
                put(row, lay[lang].value_x[f], v);
                if (fd.hash)
                    put(row, lay[lang].value_x[f] - CHAR_W, "#");
            }
        }
        std::fprintf(stderr, "%2d %s |%s|%s|\n", sc.id, lang_names[lang], rows[0].c_str(), rows[1].c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: gen_option_screens [--check] <.cpp>\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    std::vector<Screen> all = screens();
    std::ostringstream out;
    out << "// The option-screen table. Generated by tools/gen_option_screens.cpp from\n"
           "// the screens' fields and the texts of every language; do not edit, run\n"
           "// `cmake --build build --target option_screens` after changing either.\n"
           "// Per language (en, fr, de, it, es, pt, ru, ja) and field: label x, value x\n"
           "// and value width in pixels.\n"
           "#include \"data/option_screens.h\"\n\n"
           "namespace {\n\n"
           "constexpr uint8_t N = OPT_NO_LABEL;  // also OPT_NO_FIELD\n"
           "constexpr uint8_t OWN = OPT_OWN_VALUE;\n\n"
           "}  // namespace\n\n"
           "const OptionScreen option_screens[OPT_SCREENS] = {\n";
    int failures = 0;
    for (const Screen& sc : all) {
        Layout lay[LANGS];
        for (int lang = 0; lang < LANGS; ++lang) {
            std::string why;
            int cost = 0;
            if (!layout_screen(sc, lang, lay[lang], why, cost)) {
                std::fprintf(stderr, "screen %d (%s), language %s: does not fit: %s\n", sc.id, sc.what,
                             lang_names[lang], why.c_str());
                ++failures;
            } else if (cost >= COST_WORD && std::getenv("K720_LAYOUT_NOTES")) {
                std::fprintf(stderr, "note: screen %d, language %s fits only with a word run into the next\n",
                             sc.id, lang_names[lang]);
            }
        }
        if (std::getenv("K720_LAYOUT_DUMP"))
            dump(sc, lay);
        int items[4], groups[4], counts[4];
        for (int f = 0; f < 4; ++f) {
            items[f] = sc.f[f].label;
            groups[f] = sc.f[f].group;
            counts[f] = sc.f[f].count;
        }
        auto named = [](const int* v) {
            std::ostringstream o;
            o << '{';
            for (int f = 0; f < 4; ++f)
                o << (f ? ", " : "") << (v[f] == NONE ? std::string("N") : v[f] == OWN ? std::string("OWN")
                                                                                         : std::to_string(v[f]));
            o << '}';
            return o.str();
        };
        out << "    // " << describe(sc) << "\n";
        out << "    {" << sc.id << ", " << named(items) << ",\n";
        out << "     " << per_language(lay, 0) << ",\n";
        out << "     " << named(groups) << ",\n";
        out << "     " << per_language(lay, 1) << ",\n";
        out << "     " << row4(counts) << ",\n";
        out << "     " << per_language(lay, 2) << "},\n";
    }
    out << "};\n";
    if (failures > 0)
        return 1;
    if (check) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream current;
        current << in.rdbuf();
        if (!in || current.str() != out.str()) {
            std::fprintf(stderr, "%s is not the table the texts give: rebuild the target option_screens\n", path);
            return 1;
        }
        return 0;
    }
    std::ofstream file(path, std::ios::binary);
    file << out.str();
    return file ? 0 : 1;
}
