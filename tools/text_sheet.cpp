// Renders every UI text of one language through the device's 6 x 8 font into
// PNG sheets, for reviewing the texts as the display shows them.
//
//   text_sheet <language 0-7> <output prefix>
//
// writes <prefix>-1.png, <prefix>-2.png ... with 120 texts per sheet, each
// shown as "group.item" and the text's display row, pixels doubled.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/txt_data.h"
#include "services/lcd.h"
#include "services/lcd_text.h"
#include "services/txt.h"

namespace {

constexpr int SCALE = 2;
constexpr int LABEL_COLS = 6 * 6;  // "96.22 " in the font
constexpr int CELL_W = LABEL_COLS + LCD_WIDTH + 6;
constexpr int CELL_H = 10;
constexpr int ROWS = 60;
constexpr int COLUMNS = 2;

uint32_t crc_table[256];

void crc_init()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crc_table[n] = c;
    }
}

uint32_t crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu)
{
    for (size_t i = 0; i < n; ++i)
        c = crc_table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c;
}

void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<uint8_t>(x >> s));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// A grey-scale PNG with uncompressed deflate blocks.
bool write_png(const std::string& path, const std::vector<uint8_t>& pix, int w, int h)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), pix.begin() + static_cast<long>(y) * w, pix.begin() + static_cast<long>(y + 1) * w);
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(w));
    put32(ihdr, static_cast<uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || argv[1][0] < '0' || argv[1][0] > '7' || argv[1][1] != 0) {
        std::fprintf(stderr, "usage: text_sheet <language 0-7> <output prefix>\n");
        return 2;
    }
    crc_init();
    uint8_t lang = static_cast<uint8_t>(argv[1][0] - '0');
    struct Item { int group, item; };
    std::vector<Item> items;
    for (int g = 0; g < TXT_GROUPS; ++g)
        for (int i = 0; i < txt_group_sizes[g]; ++i)
            items.push_back({g, i});

    const int per_sheet = ROWS * COLUMNS;
    const int w = CELL_W * COLUMNS * SCALE, h = CELL_H * ROWS * SCALE;
    int sheets = 0;
    for (size_t first = 0; first < items.size(); first += per_sheet) {
        std::vector<uint8_t> pix(static_cast<size_t>(w) * h, 255);
        for (int k = 0; k < per_sheet && first + k < items.size(); ++k) {
            const Item& it = items[first + k];
            lcd_clear_all();
            char label[12];
            std::snprintf(label, sizeof label, "%d.%d", it.group, it.item);
            lcd_draw_text(0, 0, label);
            lcd_draw_ui_text(1, 0, static_cast<uint8_t>(it.group), static_cast<uint8_t>(it.item), lang);
            int ox = (k / ROWS) * CELL_W, oy = (k % ROWS) * CELL_H;
            for (int x = 0; x < CELL_W; ++x) {
                for (int y = 0; y < 8; ++y) {
                    bool dark;
                    uint8_t grey;
                    if (x < LABEL_COLS) {
                        dark = x < LCD_WIDTH && ((lcd_frame[x] >> y) & 1);
                        grey = 140;
                    } else if (x - LABEL_COLS < LCD_WIDTH) {
                        dark = (lcd_frame[LCD_WIDTH + x - LABEL_COLS] >> y) & 1;
                        grey = 0;
                    } else {
                        dark = false;
                        grey = 0;
                    }
                    // The display row's extent is shaded.
                    uint8_t bg = (x >= LABEL_COLS && x - LABEL_COLS < LCD_WIDTH) ? 232 : 255;
                    for (int sy = 0; sy < SCALE; ++sy)
                        for (int sx = 0; sx < SCALE; ++sx)
                            pix[static_cast<size_t>((oy + y) * SCALE + sy) * w + (ox + x) * SCALE + sx] =
                                dark ? grey : bg;
                }
            }
        }
        ++sheets;
        std::string path = std::string(argv[2]) + "-" + std::to_string(sheets) + ".png";
        if (!write_png(path, pix, w, h)) {
            std::fprintf(stderr, "text_sheet: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
