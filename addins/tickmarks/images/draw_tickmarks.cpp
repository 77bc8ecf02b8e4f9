// Draws the 29 tickmarks of the default configuration into a folder: TickmarkN.gif (the picture
// placed into documents, transparent background) and ButtonN.bmp (the button face, magenta
// background), each 16 x 16 pixels.
//
//   draw_tickmarks <folder>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 16;
enum Colour : std::uint8_t { Clear = 0, Black, Red, Blue, Green };
const std::uint8_t kPalette[][3] = {{255, 255, 255}, {0, 0, 0}, {200, 0, 0}, {0, 0, 200}, {0, 128, 0}};

struct Canvas {
  std::uint8_t px[kSize][kSize] = {};
  void Set(int x, int y, Colour c) {
    if (x >= 0 && x < kSize && y >= 0 && y < kSize) px[y][x] = c;
  }
  // A line two pixels thick.
  void Line(int x0, int y0, int x1, int y1, Colour c, bool thick = true) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (true) {
      Set(x0, y0, c);
      if (thick) Set(x0, y0 + 1, c);
      if (x0 == x1 && y0 == y1) break;
      int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  void Circle(int cx, int cy, int r, Colour c) {
    for (int y = -r - 1; y <= r + 1; ++y)
      for (int x = -r - 1; x <= r + 1; ++x) {
        int d = x * x + y * y;
        if (d >= (r - 1) * (r - 1) + 1 && d <= r * r + r) Set(cx + x, cy + y, c);
      }
  }
  void Box(int x0, int y0, int x1, int y1, Colour c) {
    for (int x = x0; x <= x1; ++x) Set(x, y0, c), Set(x, y1, c);
    for (int y = y0; y <= y1; ++y) Set(x0, y, c), Set(x1, y, c);
  }
  void Check(Colour c) {
    Line(2, 8, 5, 11, c);
    Line(5, 11, 13, 3, c);
  }
  void Glyph(char ch, int left, int top, int scale, Colour c);
  void Text(const std::string& s, int left, int top, int scale, Colour c) {
    for (char ch : s) {
      Glyph(ch, left, top, scale, c);
      left += 4 * scale;
    }
  }
};

// 3 x 5 letters, rows top first.
const char* FontOf(char ch) {
  switch (ch) {
    case 'A': return ".#.#.#####.##.#";
    case 'B': return "##.#.###.#.###.";
    case 'C': return ".###..#..#...##";
    case 'D': return "##.#.##.##.###.";
    case 'E': return "####..##.#..###";
    case 'F': return "####..##.#..#..";
    case 'G': return ".###..#.##.#.##";
    case 'H': return "#.##.#####.##.#";
    case 'I': return "###.#..#..#.###";
    case 'J': return "..#..#..##.#.#.";
    case 'K': return "#.##.###.#.##.#";
    case 'L': return "#..#..#..#..###";
    case 'M': return "#.########.##.#";
    case 'N': return "##.#.##.##.##.#";
    case 'O': return ".#.#.##.##.#.#.";
    case 'P': return "##.#.###.#..#..";
    case 'Q': return ".#.#.##.#.#...#";
    case 'R': return "##.#.###.#.##.#";
    case 'S': return ".###...#...###.";
    case 'T': return "###.#..#..#..#.";
    case 'U': return "#.##.##.##.####";
    case 'V': return "#.##.##.##.#.#.";
    case 'W': return "#.##.########.#";
    case 'X': return "#.##.#.#.#.##.#";
    case 'Y': return "#.##.#.#..#..#.";
    case 'Z': return "###..#.#.#..###";
    case '2': return "##...#.#.#..###";
    default: return "...............";
  }
}

void Canvas::Glyph(char ch, int left, int top, int scale, Colour c) {
  const char* bits = FontOf(ch);
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 3; ++col)
      if (bits[row * 3 + col] == '#')
        for (int y = 0; y < scale; ++y)
          for (int x = 0; x < scale; ++x) Set(left + col * scale + x, top + row * scale + y, c);
}

Canvas Draw(int id) {
  Canvas k;
  switch (id) {
    case 1: case 2: case 3:
      k.Check(Red);
      k.Glyph("TGP"[id - 1], 12, 10, 1, Black);
      break;
    case 4:
      k.Glyph('F', 5, 1, 2, Blue);
      k.Line(2, 13, 13, 13, Blue, false);
      break;
    case 5:
      k.Text("CF", 1, 3, 2, Blue);
      break;
    case 6:
      k.Circle(7, 7, 7, Red);
      k.Glyph('R', 5, 3, 2, Red);
      break;
    case 28:  // a sigma
      k.Line(3, 2, 12, 2, Black, false);
      k.Line(3, 2, 8, 7, Black);
      k.Line(8, 8, 3, 13, Black);
      k.Line(3, 13, 12, 13, Black, false);
      break;
    case 29:
      k.Box(0, 3, 15, 11, Green);
      k.Text("PBC", 2, 5, 1, Green);
      break;
    default: {
      const char letters[] = "ABDEHIJKLMNOQSUVWXYZ2";
      char ch = letters[id - 7];
      Colour c = id % 3 == 0 ? Red : id % 3 == 1 ? Blue : Green;
      switch (id % 3) {
        case 0: k.Circle(7, 7, 7, c); break;
        case 1: k.Box(0, 0, 15, 15, c); break;
        default: k.Line(0, 14, 15, 14, c, false); break;
      }
      k.Glyph(ch, 5, 3, 2, c);
    }
  }
  return k;
}

void Put16(std::string& s, unsigned v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
void Put32(std::string& s, unsigned v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

std::string Bmp(const Canvas& k) {
  const unsigned rowBytes = kSize * 3, image = rowBytes * kSize;
  std::string s = "BM";
  Put32(s, 54 + image), Put32(s, 0), Put32(s, 54);
  Put32(s, 40), Put32(s, kSize), Put32(s, kSize), Put16(s, 1), Put16(s, 24), Put32(s, 0), Put32(s, image);
  Put32(s, 3780), Put32(s, 3780), Put32(s, 0), Put32(s, 0);
  for (int y = kSize - 1; y >= 0; --y)
    for (int x = 0; x < kSize; ++x) {
      std::uint8_t c = k.px[y][x];
      const std::uint8_t* rgb = c == Clear ? nullptr : kPalette[c];
      s += char(rgb ? rgb[2] : 255), s += char(rgb ? rgb[1] : 0), s += char(rgb ? rgb[0] : 255);
    }
  return s;
}

// GIF89a with a 128-colour table and colour 0 transparent; the image data uses 8-bit codes only (a
// clear code every 100 pixels keeps the code width from growing).
std::string Gif(const Canvas& k) {
  std::string s = "GIF89a";
  Put16(s, kSize), Put16(s, kSize);
  s += char(0xF6), s += char(0), s += char(0);  // global table of 2^(6+1) colours
  for (int i = 0; i < 128; ++i)
    for (int j = 0; j < 3; ++j) s += char(i < 5 ? kPalette[i][j] : 0);
  s += "\x21\xF9\x04\x01";  // graphic control: transparent colour given
  Put16(s, 0), s += char(0), s += char(0);
  s += char(0x2C);
  Put16(s, 0), Put16(s, 0), Put16(s, kSize), Put16(s, kSize), s += char(0);
  const std::uint8_t minCode = 7, clearCode = 128, endCode = 129;
  std::string codes;
  int run = 0;
  codes += char(clearCode);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      if (run == 100) codes += char(clearCode), run = 0;
      codes += char(k.px[y][x]);
      ++run;
    }
  codes += char(endCode);
  s += char(minCode);
  for (std::size_t i = 0; i < codes.size(); i += 255) {
    std::string block = codes.substr(i, 255);
    s += char(block.size());
    s += block;
  }
  s += char(0);
  s += char(0x3B);
  return s;
}

bool Write(const std::filesystem::path& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_tickmarks <folder>\n");
    return 2;
  }
  std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (int id = 1; id <= 29; ++id) {
    Canvas k = Draw(id);
    if (!Write(folder / ("Tickmark" + std::to_string(id) + ".gif"), Gif(k)) ||
        !Write(folder / ("Button" + std::to_string(id) + ".bmp"), Bmp(k)))
      return 1;
  }
  return 0;
}
