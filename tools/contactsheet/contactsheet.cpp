// vzcontactsheet <gameDir> <outDir>: one PNG per screen of the game with every picture it uses,
// labelled with its file name and size, plus mock-ups of the title, logo, clear and ending
// screens put together the way the game places their parts. Pure green (the transparent colour)
// shows as a grey checkerboard. Reads plain folders and the pack archives that replace them.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive.h"
#include "canvas.h"

// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>

namespace fs = std::filesystem;
using content::Canvas;
using content::Font;
using content::Hex;
using content::Rgb;

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char keeps bytes of 0x80 and up from reaching tolower as negative values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Every file of the game folder by its lower-case name ("stage/ball.bmp"), with the name as
// stored and where its bytes come from.
struct GameFiles {
  struct File {
    // data is used only when path is empty, meaning the file is an archive member.
    std::string name;                   // as stored, '/' between folders
    std::string path;                   // a plain file, or empty for an archive member
    std::vector<uint8_t> data;          // the member's bytes
  };
  // Keys are lower-cased so lookups ignore case. The map is ordered, so main walks the files in
  // key order.
  std::map<std::string, File> files;

  // Archive members are copied from memory, while plain files are read from disk on every call. A
  // read error's text is dropped and only false is returned.
  bool load(const std::string& key, std::vector<uint8_t>* out) const {
    auto it = files.find(Lower(key));
    if (it == files.end()) return false;
    if (it->second.path.empty()) {
      *out = it->second.data;
      return true;
    }
    std::string err;
    return pelkpack::ReadHostFile(it->second.path, out, &err);
  }
};

GameFiles Scan(const std::string& gameDir) {
  GameFiles g;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(gameDir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string rel = fs::relative(it->path(), gameDir).generic_string();
    // Plain files are stored unconditionally, while archive members below are added only to a free
    // key. So a plain file wins over a member of the same name, whichever is met first.
    g.files[Lower(rel)] = {rel, it->path().string(), {}};
    // "X.dat" beside the game folder's root stands for the folder "X"
    if (it.depth() == 0 && Lower(it->path().extension().string()) == ".dat") {
      std::vector<uint8_t> bytes;
      std::string err;
      pelkpack::Format format;
      std::vector<pelkpack::Entry> entries;
      if (!pelkpack::ReadHostFile(it->path().string(), &bytes, &err) ||
          !pelkpack::ParseArchive(bytes, &format, &entries, &err))
        continue;
      // Example: member "sub\ball.bmp" of "Stage.dat" becomes "Stage/sub/ball.bmp" under the key
      // "stage/sub/ball.bmp".
      const std::string folder = it->path().stem().string();
      for (const pelkpack::Entry& e : entries) {
        GameFiles::File f;
        std::string member = e.strName;
        std::replace(member.begin(), member.end(), '\\', '/');
        f.name = folder + "/" + member;
        // A damaged member is skipped on its own. The rest of the archive is still used.
        if (!pelkpack::LoadMember(bytes, e, &f.data, &err)) continue;
        const std::string key = Lower(f.name);
        if (!g.files.count(key)) g.files[key] = std::move(f);
      }
    }
  }
  return g;
}

bool DecodeJpeg(const std::vector<uint8_t>& bytes, Canvas& out) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  // libjpeg's standard error_exit ends the process. This handler throws instead, so a bad file
  // makes the function return false.
  jerr.error_exit = [](j_common_ptr) { throw 1; };
  try {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Forcing RGB output gives three samples per pixel, matching the row buffer of width * 3.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out = Canvas(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height));
    std::vector<JSAMPLE> row(static_cast<size_t>(cinfo.output_width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      // y is read before jpeg_read_scanlines, which advances output_scanline.
      const int y = static_cast<int>(cinfo.output_scanline);
      JSAMPROW rows[1] = {row.data()};
      jpeg_read_scanlines(&cinfo, rows, 1);
      for (int x = 0; x < out.width(); ++x)
        out.set(x, y, Rgb(row[static_cast<size_t>(x) * 3], row[static_cast<size_t>(x) * 3 + 1],
                          row[static_cast<size_t>(x) * 3 + 2]));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
  } catch (int) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
}

// The decoder is chosen by extension: ".jpg" in any case goes to the JPEG decoder, and everything
// else is decoded as BMP.
bool LoadPicture(const GameFiles& g, const std::string& key, Canvas& out) {
  std::vector<uint8_t> bytes;
  if (!g.load(key, &bytes)) return false;
  const std::string k = Lower(key);
  if (k.size() > 4 && k.compare(k.size() - 4, 4, ".jpg") == 0) return DecodeJpeg(bytes, out);
  return content::DecodeBmp(bytes, out);
}

// Pure green as a checkerboard, so the transparent parts show as such.
Canvas ShowKey(const Canvas& c) {
  // Cells are 8x8 and alternate between two greys. Example: pixel (10, 3) gives 10/8 + 3/8 = 1,
  // odd, so 0x9a9aa6.
  Canvas o = c;
  for (int y = 0; y < o.height(); ++y)
    for (int x = 0; x < o.width(); ++x)
      if (o.get(x, y) == content::kKey)
        o.set(x, y, ((x / 8 + y / 8) % 2) ? Hex(0x9a9aa6) : Hex(0xc8c8d2));
  return o;
}

// Nearest-pixel scaling to fit a box.
Canvas Fit(const Canvas& c, int maxW, int maxH) {
  // Pictures are never enlarged. s is the tighter of the two ratios. Example: 2000x500 into a
  // 1312x700 box gives s = 0.656 and 1312x328.
  if (c.width() <= maxW && c.height() <= maxH) return c;
  const float s = std::min(static_cast<float>(maxW) / static_cast<float>(c.width()),
                           static_cast<float>(maxH) / static_cast<float>(c.height()));
  // max(1, …) keeps at least one pixel. Each source index is x / s, clamped to the last column or
  // row.
  const int w = std::max(1, static_cast<int>(static_cast<float>(c.width()) * s));
  const int h = std::max(1, static_cast<int>(static_cast<float>(c.height()) * s));
  Canvas o(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      o.set(x, y, c.get(std::min(c.width() - 1, static_cast<int>(static_cast<float>(x) / s)),
                        std::min(c.height() - 1, static_cast<int>(static_cast<float>(y) / s))));
  return o;
}

struct Item {
  std::string label;
  Canvas picture;
};

// Lays items out in rows under a heading and writes the sheet.
bool WriteSheet(const std::string& path, const std::string& heading, const std::vector<Item>& items) {
  constexpr int kWidth = 1340, kPad = 14, kLabel = 18;
  Font title(content::kFontSansBold, 26);
  Font label(content::kFontSans, 12);
  struct Placed {
    const Item* item;
    Canvas pic;
    int x, y;
  };
  std::vector<Placed> placed;
  int x = kPad, y = 56, rowH = 0;
  for (const Item& it : items) {
    // The green key is replaced first, then the picture is reduced to the sheet width less padding
    // and to at most 700 pixels high.
    Canvas pic = Fit(ShowKey(it.picture), kWidth - 2 * kPad, 700);
    // A cell is as wide as its picture or its label, whichever is wider, with the label's share
    // capped at 300 pixels.
    const int w = std::max(pic.width(), std::min(label.measure(it.label).width, 300));
    // A new row starts past the right edge, unless this is already the row's first item, so an
    // oversize item stands alone instead of wrapping forever.
    if (x + w > kWidth - kPad && x > kPad) {
      x = kPad;
      // The next row starts below the tallest picture plus the label strip and padding.
      y += rowH + kLabel + kPad;
      rowH = 0;
    }
    placed.push_back({&it, std::move(pic), x, y});
    rowH = std::max(rowH, placed.back().pic.height());
    x += w + kPad;
  }
  // Layout comes first so the sheet's height, ending below the last row, is known before drawing.
  Canvas sheet(kWidth, y + rowH + kLabel + kPad, Hex(0x24242c));
  content::TextStyle ts;
  ts.fill = content::Paint(content::kWhite);
  sheet.text(title, heading, kPad, 14, ts);
  content::TextStyle ls;
  ls.fill = content::Paint(Hex(0xd0d0e0));
  for (const Placed& p : placed) {
    // A one-pixel frame drawn behind the picture.
    sheet.fillRect(p.x - 1, p.y - 1, p.pic.width() + 2, p.pic.height() + 2, Hex(0x60606c));
    sheet.blit(p.pic, p.x, p.y);
    sheet.text(label, p.item->label, p.x, p.y + p.pic.height() + 4, ls);
  }
  return content::WritePng(sheet, path);
}

std::string SizeLabel(const std::string& name, const Canvas& c) {
  // Example: "Stage/ball.bmp  320x240".
  return name + "  " + std::to_string(c.width()) + "x" + std::to_string(c.height());
}

// Copies 'src' (or a part) onto 'dst' leaving out pure green, clipped to 'dst'.
void Put(Canvas& dst, const Canvas& src, int dx, int dy, bool keyed = true) {
  // When keyed, kKey is passed to blit as the colour to leave out. Otherwise every pixel is
  // copied.
  dst.blit(src, dx, dy, keyed ? std::optional<Rgb>(content::kKey) : std::nullopt);
}

Canvas TitleMockup(const GameFiles& g) {
  // Each part is drawn only if its picture loads, and for crops only if it is large enough. The
  // draw order is the layering.
  Canvas screen(640, 480);
  Canvas pic;
  if (LoadPicture(g, "Title/TitleBack.bmp", pic))
    for (int y = 0; y < 480; y += pic.height())
      for (int x = 0; x < 640; x += pic.width()) Put(screen, pic, x, y, false);
  if (LoadPicture(g, "Title/TitleGirl2.bmp", pic)) Put(screen, pic, -135, 17);
  if (LoadPicture(g, "Title/TitleGirl1.bmp", pic)) Put(screen, pic, 213, 17);
  if (LoadPicture(g, "Title/TitleLogo.bmp", pic)) Put(screen, pic, 10, 15);
  if (LoadPicture(g, "Title/TitleBar.bmp", pic)) Put(screen, pic, 120, 338);
  if (LoadPicture(g, "Title/TitleBar1.bmp", pic) && pic.width() >= 335 && pic.height() >= 71)
    Put(screen, pic.crop(63, 17, 272, 49), 183, 355);
  if (LoadPicture(g, "Stage/Girl1P.bmp", pic) && pic.width() >= 96 && pic.height() >= 64)
    Put(screen, pic.crop(48, 0, 48, 64).flippedX(), 128, 346);
  if (LoadPicture(g, "Stage/Girl2P.bmp", pic) && pic.width() >= 96 && pic.height() >= 64)
    Put(screen, pic.crop(48, 0, 48, 64), 465, 346);
  if (LoadPicture(g, "Title/TitleArrow.bmp", pic)) {
    Put(screen, pic, 302, 328);
    // A vertical flip by hand: row y takes source row height - 1 - y.
    Canvas flipped(pic.width(), pic.height());
    for (int y = 0; y < pic.height(); ++y)
      for (int x = 0; x < pic.width(); ++x) flipped.set(x, y, pic.get(x, pic.height() - 1 - y));
    Put(screen, flipped, 302, 411);
  }
  if (LoadPicture(g, "Title/TitleKituen.bmp", pic)) Put(screen, pic, 425, 0);
  // the first item of the rolling caption line at rest
  if (LoadPicture(g, "Stage/ball.bmp", pic) && pic.width() >= 160 && pic.height() >= 160)
    Put(screen, Fit(pic.crop(0, 0, 160, 160), 48, 48), 88, 430);
  if (LoadPicture(g, "Title/TitleStaff.bmp", pic) && pic.width() >= 415 && pic.height() >= 42)
    Put(screen, pic.crop(0, 0, 415, 42), 138, 434);
  return screen;
}

Canvas LogoMockup(const GameFiles& g) {
  // White background.
  Canvas screen(640, 480, content::kWhite);
  Canvas pic;
  if (LoadPicture(g, "Start/88lumens.bmp", pic)) Put(screen, pic, 120, 190);
  return screen;
}

Canvas EndingMockup(const GameFiles& g) {
  Canvas screen(640, 480);
  Canvas pic;
  if (LoadPicture(g, "Ending/EndingBg.bmp", pic)) Put(screen, pic, 0, 0, false);
  // Four 48-pixel strips, each drawn only if the picture is tall enough, stacked from y = 256.
  if (LoadPicture(g, "Ending/EndingText1.bmp", pic))
    for (int j = 0; j < 4; ++j)
      if (pic.height() >= 48 * (j + 1)) Put(screen, pic.crop(0, 48 * j, pic.width(), 48), 57, 256 + 48 * j);
  if (LoadPicture(g, "Ending/EndingText2.bmp", pic))
    Put(screen, pic.crop(0, 0, std::min(240, pic.width()), std::min(24, pic.height())), 342, 444);
  return screen;
}

// The clear screen: the picture stretched faint to the screen width, the message lines under the
// middle, the picture itself on top.
Canvas ClearMockup(const GameFiles& g, const std::string& pictureKey, const std::string& msgKey) {
  Canvas screen(640, 480);
  Canvas pic;
  if (!LoadPicture(g, pictureKey, pic)) return screen;
  // The height keeps the aspect ratio. Example: 320x240 becomes 640x480.
  Canvas big(640, static_cast<int>(static_cast<float>(pic.height()) * 640.0f / static_cast<float>(pic.width())));
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < 640; ++x)
      big.set(x, y, pic.get(x * pic.width() / 640, std::min(pic.height() - 1, y * pic.width() / 640)));
  for (int y = 0; y < big.height(); ++y) {
    // Rows are centred vertically. Rows falling outside the screen are skipped.
    const int sy = 240 - big.height() / 2 + y;
    if (sy < 0 || sy >= 480) continue;
    // The stretched copy is mixed into the black screen with weight 0.2.
    for (int x = 0; x < 640; ++x) screen.set(x, sy, content::Mix(screen.get(x, sy), big.get(x, y), 0.2f));
  }
  std::vector<uint8_t> bytes;
  if (g.load(msgKey, &bytes)) {
    // Each line becomes a text sprite: 16 pixels a character on a 300-pixel-wide surface, so
    // what passes 18 characters is cut off, as it is in the game.
    Font shadow(content::kFontGothic, 20), front(content::kFontGothic, 18);
    content::TextStyle fs, ss;
    fs.fill = content::Paint(content::kWhite);
    ss.fill = content::Paint(Hex(0x7f7f7f));
    std::string text(bytes.begin(), bytes.end()), line;
    int y = 370;
    // '\r' is dropped. The extra "\n" makes a last line without a newline still get drawn.
    for (char ch : text + "\n") {
      if (ch == '\r') continue;
      if (ch != '\n') {
        line += ch;
        continue;
      }
      // Empty lines and lines starting with "//" are skipped and do not advance y.
      if (!line.empty() && line.compare(0, 2, "//") != 0) {
        // Example: a 10-character line gives width 161 and left 240. A 20-character line is capped
        // at 300 with left 170, and the loop below stops at i = 18, because 18 * 16 + 17 = 305 >
        // 300.
        const int width = std::min(300, 16 * static_cast<int>(line.size()) + 1);
        const int left = 320 - width / 2;
        for (size_t i = 0; i < line.size() && static_cast<int>(i) * 16 + 17 <= 300; ++i) {
          const std::string one(1, line[i]);
          if (one == " ") continue;
          const int x = left + static_cast<int>(i) * 16 + 1;
          // glyphs sit on a common baseline
          screen.text(shadow, one, x + 1, y + 17 - shadow.render(one).baseline, ss);
          screen.text(front, one, x + 1, y + 16 - front.render(one).baseline, fs);
        }
        // Each drawn line moves down 21 pixels.
        y += 21;
      }
      line.clear();
    }
  }
  // The picture itself is centred and copied unkeyed.
  Put(screen, pic, 320 - pic.width() / 2, 240 - pic.height() / 2, false);
  return screen;
}

// When s is shorter than p, compare stops at s's end and reports a difference, so the result is
// false.
bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

}  // namespace

int main(int argc, char** argv) {
  // Returns 2 for usage errors and 1 when gameDir is not a folder, no sheet was written, or a
  // sheet failed.
  if (argc != 3) {
    std::fprintf(stderr, "usage: vzcontactsheet GAMEDIR OUTDIR\n");
    return 2;
  }
  const std::string gameDir = argv[1], outDir = argv[2];
  if (!fs::is_directory(gameDir)) {
    std::fprintf(stderr, "vzcontactsheet: %s is not a folder\n", gameDir.c_str());
    return 1;
  }
  std::error_code ec;
  // This error is ignored. A folder that cannot be made shows up as a failed WriteSheet.
  fs::create_directories(outDir, ec);
  const GameFiles g = Scan(gameDir);

  // Which sheet each picture goes on (the first rule that matches its lower-case name).
  struct Sheet {
    std::string file, heading;
    std::function<bool(const std::string&)> match;
    std::vector<Item> items;
    // Mock-ups are not counted, so a sheet holding only a mock-up is not written.
    int files = 0;  // items that are pictures of the folder (not mock-ups)
  };
  auto isEffect = [](const std::string& n) {
    for (const char* p : {"stage/enemybomb", "stage/needle", "stage/star", "stage/groundwiper"})
      if (StartsWith(n, p)) return true;
    return false;
  };
  auto isBanner = [](const std::string& n) {
    for (const char* p : {"stage/stagestart", "stage/stagetimeup", "stage/gameover", "stage/stageclear",
                          "stage/staff"})
      if (StartsWith(n, p)) return true;
    return false;
  };
  // The order matters because the first match wins. The banner and effect names come before the
  // general "stage/" rule, and "other" matches everything.
  std::vector<Sheet> sheets = {
      {"start", "Start: caution and splash logo", [](const std::string& n) { return StartsWith(n, "start/"); }, {}},
      {"title", "Title screen", [](const std::string& n) { return StartsWith(n, "title/"); }, {}},
      {"stage_backs", "Stage backgrounds", [](const std::string& n) { return StartsWith(n, "stage/back"); }, {}},
      {"clear", "Clear screen pictures", [](const std::string& n) { return StartsWith(n, "stage/clear"); }, {}},
      {"banners_effects", "Stage banners and effects",
       [&](const std::string& n) { return isBanner(n) || isEffect(n); }, {}},
      {"stage_sheets", "Stage sheets and screen parts", [](const std::string& n) { return StartsWith(n, "stage/"); }, {}},
      {"ending", "Ending and wallpapers", [](const std::string& n) { return StartsWith(n, "ending/"); }, {}},
      {"other", "Other pictures", [](const std::string&) { return true; }, {}},
  };
  // Looks a sheet up by its file name and falls back to the last one, "other".
  auto sheetOf = [&](const std::string& file) -> Sheet& {
    for (Sheet& s : sheets)
      if (s.file == file) return s;
    return sheets.back();
  };
  // Mock-ups are pushed before the folder pictures, so they lead their sheets.
  sheetOf("start").items.push_back({"logo scene (at rest)", LogoMockup(g)});
  sheetOf("title").items.push_back({"title screen (menu on 1P)", TitleMockup(g)});
  sheetOf("ending").items.push_back({"ending screen (all lines shown)", EndingMockup(g)});

  for (const auto& [key, file] : g.files) {
    // Only keys ending in ".bmp" or ".jpg" count. The key is already lower case.
    const bool picture = (key.size() > 4 && (key.compare(key.size() - 4, 4, ".bmp") == 0 ||
                                             key.compare(key.size() - 4, 4, ".jpg") == 0));
    if (!picture) continue;
    Canvas pic;
    if (!LoadPicture(g, key, pic)) {
      std::fprintf(stderr, "vzcontactsheet: cannot read %s\n", file.name.c_str());
      continue;
    }
    for (Sheet& s : sheets) {
      if (!s.match(key)) continue;
      // A clear picture is shown as a whole clear-screen mock-up, while its label gives the raw
      // picture's size.
      if (s.file == "clear") {
        // the message file of the same name, in Data or beside the picture
        const std::string stem = fs::path(key).stem().string();
        // Example: "stage/clear3.bmp" tries "data/clear3.txt", then "stage/clear3.txt". If neither
        // loads, ClearMockup draws no text.
        std::string msg = "data/" + stem + ".txt";
        if (!g.files.count(msg)) msg = key.substr(0, key.size() - 4) + ".txt";
        s.items.push_back({SizeLabel(file.name, pic) + " (clear screen)", ClearMockup(g, key, msg)});
      } else {
        s.items.push_back({SizeLabel(file.name, pic), pic});
      }
      ++s.files;
      // Each picture goes on one sheet only.
      break;
    }
  }
  int written = 0;
  bool ok = true;
  for (const Sheet& s : sheets) {
    // Sheets with no folder pictures are skipped.
    if (s.files == 0) continue;
    const std::string path = outDir + "/" + s.file + ".png";
    if (WriteSheet(path, s.heading, s.items)) {
      std::printf("%s\n", path.c_str());
      ++written;
    } else {
      ok = false;
    }
  }
  // Exit code 1 whenever no sheet was written.
  if (written == 0) {
    std::fprintf(stderr, "vzcontactsheet: no pictures in %s\n", gameDir.c_str());
    return 1;
  }
  return ok ? 0 : 1;
}
