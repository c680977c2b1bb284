// Hostile asset files: damaged fonts, folders, FIFOs and huge sparse files
// where a font, a sound, a heights file or a texture belongs, and content
// paths that lead out of the content folder. Each row ends in a clear
// refusal that names the file, with the asset counted as missing and the
// game going on, and never in a crash, a hang or a huge allocation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/game_runtime.h"
#include "platform/anim/rig_clips.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/log.h"
#include "platform/physics/heights_file.h"
#include "platform/render/texture_image.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/font.h"
#include "platform/window/gl_window.h"
#include "support/run_binary.h"

namespace prowl {
namespace {

namespace fs = std::filesystem;
using test::BinaryResult;

// The tests read the shipped content and fonts from these three build-time paths and write damaged
// copies to the fixture's temporary folder.
const std::string kContent = PROWL_CONTENT_DIR;
const std::string kWordsFont = PROWL_FONT_FILE;
const std::string kIconFont = PROWL_ICON_FONT_FILE;

// Binary-safe whole-file read, used for fonts and clip files that are copied or damaged in memory
// before being written out again.
std::string readBytes(const fs::path& p) { return test::readWholeFile(p); }

// The byte range of a font's table, found in its table directory.
std::pair<std::size_t, std::size_t> tableOf(const std::string& font, const char* tag) {
  // Font numbers are big-endian: the bytes 00 13 read as 19. The cast to unsigned char matters
  // where char is signed, since a byte such as 0xFF would otherwise widen to a negative value and
  // set all the higher bits of the result.
  auto be = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      v = (v << 8) | static_cast<unsigned char>(font[at + static_cast<std::size_t>(i)]);
    return v;
  };
  // The font must still be intact here, because the table count and the offsets are used without a
  // check against the font's size. Damage that needs a table is therefore applied to a font that
  // has just been read.
  const std::size_t tables = be(4, 2);
  for (std::size_t t = 0; t < tables; ++t) {
    // The directory starts after a 12-byte header and has 16 bytes per table: tag, checksum,
    // offset, length. Table 2 has its entry at 44, so its offset is read at 52 and its length at
    // 56.
    const std::size_t entry = 12 + 16 * t;
    if (font.compare(entry, 4, tag) == 0) return {be(entry + 8, 4), be(entry + 12, 4)};
  }
  // This failure does not stop the test. The empty range returned after it makes fill() and
  // scramble() change nothing, so a misspelt tag shows up as a failed row and not as a write at a
  // wrong place.
  ADD_FAILURE() << "no table " << tag;
  return {0, 0};
}

// A minimal PNG of `w` x `h` grey pixels, as an image writer makes it.
std::string png(std::uint32_t w, std::uint32_t h, std::size_t rowsWritten) {
  // A chunk is the length of its data, a four-letter kind, the data and a checksum. The length
  // leaves out the kind, while the checksum covers kind and data. A later edit of the length field
  // alone therefore leaves the checksum matching the bytes it was made from.
  auto chunk = [](const char* kind, const std::string& data) {
    std::string out;
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((data.size() >> s) & 0xFF);
    const std::string body = std::string(kind, 4) + data;
    out += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((crc >> s) & 0xFF);
    return out;
  };
  std::string header;
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) header += static_cast<char>((v >> s) & 0xFF);
  // The explicit length of 5 is needed because the zero bytes would otherwise end the string after
  // its first byte.
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey
  // PNG puts a filter byte before the pixels of a row, hence w + 1 bytes for w grey pixels. Zero
  // bytes serve as both "no filter" and black.
  const std::string raw(rowsWritten * (w + 1), '\0');
  // compressBound gives the most the packed data can take. compress2 then lowers packedSize to
  // what it really wrote, and the resize below cuts off the unused tail, which would otherwise end
  // up inside the IDAT chunk.
  std::string packed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf packedSize = static_cast<uLongf>(packed.size());
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

// A WAV file's first 44 bytes: 16-bit mono at 22050 Hz, `dataBytes` of samples.
std::string wavHeader(std::uint32_t dataBytes) {
  // WAV numbers are little-endian, the reverse of PNG and font files: le(16, 4) gives the bytes 10
  // 00 00 00.
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // The RIFF size is 32-bit arithmetic and wraps for a huge claim: 36 + 0xFFFFFFF0 becomes 20. The
  // data chunk's own length still carries the full claim. The 44100 is the byte rate, 22050
  // samples of 2 bytes.
  return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) +
         le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(dataBytes, 4);
}

// Gives a test its own temporary folder, a silent and empty log, and helpers that plant files,
// FIFOs and projects there. FIFOs made through fifo() are remembered, so run() and a Watchdog can
// free a reader that gets stuck on one.
class HostileAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string. `dir` is set
    // only once the folder exists, which means a failed SetUp leaves TearDown no folder to remove.
    std::string pattern = (fs::temp_directory_path() / "prowl-hostile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    Log::setEcho(false);
    Log::clear();
  }
  void TearDown() override {
    // The error_code overload keeps a failed removal from throwing out of TearDown. remove_all
    // deletes symbolic links without following them, so the link to the shipped content made by
    // dataFolder() goes and the content stays.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  std::string write(const std::string& name, const std::string& bytes) const {
    // An existing file of that name is replaced, which lets a loop write its scene or clip file
    // again for the next row. The stream is a temporary that closes at the end of its statement,
    // so the bytes have been handed to the file before the path is returned.
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // A file of `bytes` bytes that takes no room on the disk.
  std::string sparse(const std::string& name, const std::string& start, std::uintmax_t bytes) const {
    // The file begins with real bytes and is then stretched, and the added part reads as zeros.
    // `bytes` has to be larger than `start`, or the resize would cut the beginning off.
    const std::string p = write(name, start);
    fs::resize_file(p, bytes);
    return p;
  }
  std::string fifo(const std::string& name) {
    const fs::path p = dir / name;
    fs::create_directories(p.parent_path());
    EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
    // A Watchdog copies this list when it is built, so a FIFO has to be made before the Watchdog
    // that should guard it.
    fifos.push_back(p.string());
    return p.string();
  }
  // A project of one scene, content/scene.yaml, with `objects` as its objects.
  std::string project(const std::string& objects) {
    write("content/scene.yaml", "objects:\n" + objects);
    return write("content/project.yaml", "buildOrder:\n  - {name: Only, file: scene.yaml}\n");
  }
  // A data folder of the shipped content with `words` and `icons` as its fonts.
  std::string dataFolder(const std::function<void(const fs::path&)>& words,
                         const std::function<void(const fs::path&)>& icons) {
    // The callbacks receive the path where the program looks for the font and may copy, damage,
    // link or leave it out. The folder must not already hold these entries, since creating the
    // link again would throw; loops remove `share` first.
    const fs::path data = dir / "share";
    fs::create_directories(data / "fonts");
    fs::create_symlink(kContent, data / "content");
    words(data / "fonts" / "DejaVuSans.ttf");
    icons(data / "fonts" / "forkawesome-webfont.ttf");
    return data.string();
  }

  // Runs the program; the FIFOs made so far get a writer after a while, so
  // that a program waiting for one ends, and the row fails instead of
  // hanging the suite.
  BinaryResult run(const std::vector<std::string>& args, const std::vector<std::string>& vars = {}) {
    // The watchdog lives until the program has ended. It acts after about 15 seconds, well before
    // the 60-second limit, so a program stuck on a FIFO is freed and reported as such and not just
    // as a timeout.
    const Watchdog watchdog(fifos);
    test::BinaryEnv env;
    env.timeoutSeconds = 60;
    env.set = vars;
    return test::runProwl(args, dir, env);
  }

  // While it lives, a reader blocked on one of the FIFOs is freed after a
  // while by a writer, and the test fails instead of hanging the suite.
  class Watchdog {
   public:
    // The list is captured by value, so the thread has its own copy and does not depend on the
    // caller's vector.
    explicit Watchdog(const std::vector<std::string>& fifos)
        : thread_([this, fifos] {
            // 300 steps of 50 ms make about 15 seconds. Sleeping in short steps lets the
            // destructor join soon after setting done_, so a row that does not block is held up by
            // about one step at most.
            for (int i = 0; i < 300 && !done_; ++i)
              std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done_) return;
            for (const std::string& f : fifos) {
              // Opening a FIFO for writing with O_NONBLOCK fails when nobody has it open for
              // reading. A valid descriptor therefore proves that a reader was there. The open
              // releases a reader waiting in open(), and the close then gives it an end of file.
              const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                unblocked_ = true;
                ::close(fd);
              }
            }
          }) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
      // The order matters: done_ ends the wait, the join makes sure the thread has finished, and
      // only then is unblocked_ final and fit to check.
      done_ = true;
      thread_.join();
      EXPECT_FALSE(unblocked_) << "something waited for a writer on a FIFO";
    }

   private:
    // The flags must stay declared before thread_. Members are initialised in declaration order,
    // and the thread starts reading done_ as soon as it is constructed.
    std::atomic<bool> done_{false}, unblocked_{false};
    std::thread thread_;
  };

  fs::path dir;
  std::vector<std::string> fifos;
};

// ---- 1: damaged fonts

struct Damage {
  const char* name;
  std::function<void(std::string&)> apply;
  const char* said;  // what loading says, or null when the damage may still read as a font
};

// The font is read afresh for each row, so one kind of damage never adds to another.
std::string damagedWordsFont(const Damage& d) {
  std::string font = readBytes(kWordsFont);
  d.apply(font);
  return font;
}

// Only the table's contents change. Its directory entry and the file's length stay as they were,
// so a reader still finds the table and meets the bad bytes inside it.
void fill(std::string& font, const char* tag, char byte) {
  const auto [at, length] = tableOf(font, tag);
  std::fill_n(font.begin() + static_cast<std::ptrdiff_t>(at), length, byte);
}

// The seed fixes the bytes: std::mt19937 gives the same sequence on all platforms, so a row that
// fails can be run again with identical damage.
void scramble(std::string& font, const char* tag, unsigned seed) {
  const auto [at, length] = tableOf(font, tag);
  std::mt19937 random(seed);
  for (std::size_t i = at; i < at + length; ++i) font[i] = static_cast<char>(random() & 0xFF);
}

// A row with a message must be refused in those words, while a null row may go either way.
// TablesPastTheEnd overwrites the offset in the first directory entry, 8 bytes into it, with
// 0x7FFFFFFF, a place about 2 GB into a far smaller file.
const Damage kDamage[] = {
    {"HeadZeroed", [](std::string& f) { fill(f, "head", '\0'); }, "not a usable font"},
    // FreeType rebuilds a character map from the glyph names, and reads
    // what it can of glyphs whose offsets lie.
    {"CmapAllOnes", [](std::string& f) { fill(f, "cmap", '\xFF'); }, nullptr},
    {"LocaRandom", [](std::string& f) { scramble(f, "loca", 7); }, nullptr},
    {"GlyfRandom", [](std::string& f) { scramble(f, "glyf", 11); }, nullptr},
    {"HheaZeroed", [](std::string& f) { fill(f, "hhea", '\0'); }, nullptr},
    {"MaxpRandom", [](std::string& f) { scramble(f, "maxp", 3); }, nullptr},
    {"CutInHalf", [](std::string& f) { f.resize(f.size() / 2); }, nullptr},
    {"TablesPastTheEnd", [](std::string& f) { f.replace(12 + 8, 4, "\x7F\xFF\xFF\xFF", 4); }, nullptr},
    {"NotAFont", [](std::string& f) { f = "this is a text file, not a font\n"; }, "not a usable font"},
    {"Empty", [](std::string& f) { f.clear(); }, "not a usable font"},
};

// GoogleTest finds this function through the type's namespace and prints the row's name in a
// failure, where it would otherwise print the struct's raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFont : public HostileAssets, public ::testing::WithParamInterface<Damage> {};

// The font reader survives the damage: the font either still reads (glyphs
// inside the atlas) or is refused with the reason, and draws nothing.
TEST_P(DamagedFont, IsReadOrRefusedWithoutACrash) {
  const Damage& d = GetParam();
  const std::string file = write("fonts/Damaged.ttf", damagedWordsFont(d));
  Font font;
  std::string error;
  // The icon font passed here is the undamaged one, so a refusal can only come from the words
  // font.
  const bool loaded = font.load(file, 48, error, kIconFont);
  if (d.said) {
    EXPECT_FALSE(loaded);
    EXPECT_NE(error.find(file + ": " + d.said), std::string::npos) << error;
  }
  // This holds for the null rows too. Whatever the reason for a refusal, the font must be left in
  // its unloaded state, with the file named in the error and a measured width of 0, so that
  // callers can go on using it.
  if (!loaded) {
    EXPECT_FALSE(font.loaded());
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_EQ(font.measure("Hunt", 20), 0);
    return;
  }
  UiDrawList list;
  font.layout("Hunt \xEF\x86\xB0", {0, 0, 300, 60}, 24, TextAlign::Left, Color{1, 1, 1, 1}, list);
  // Texture coordinates outside 0..1 would sample beyond the atlas. A font that loads but yields
  // no glyphs passes with an empty list, since the row asks for survival and not for readable
  // text.
  for (const UiQuad& q : list.quads) {
    EXPECT_TRUE(q.u0 >= 0 && q.u1 <= 1 && q.v0 >= 0 && q.v1 <= 1) << q.u0 << " " << q.u1;
  }
}

// The second lambda names the tests after their rows, as in
// Hostile/DamagedFont.IsReadOrRefusedWithoutACrash/HeadZeroed, so one row can be picked with a
// filter.
INSTANTIATE_TEST_SUITE_P(Hostile, DamagedFont, ::testing::ValuesIn(kDamage),
                         [](const auto& row) { return std::string(row.param.name); });

// The player's side: `play` with a damaged font in its data folder says so
// in one line and plays on, with words and no icons for a damaged icon
// font, as when the file is missing.
TEST_F(HostileAssets, PlayWithADamagedFontSaysSoAndPlaysOn) {
  // A machine without a display skips the test. An empty string from displayProblem() means that
  // drawing works.
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  const struct {
    const char* item;
    bool damageWords;
    std::vector<std::string> said;
  } rows[] = {
      {"1 head zeroed in the words font", true, {"DejaVuSans.ttf: not a usable font"}},
      {"1 head zeroed in the icon font", false, {"forkawesome-webfont.ttf: not a usable font"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    std::error_code ec;
    // The folder left by the previous row has to go, because copy_file and create_symlink in
    // dataFolder() throw when their target exists.
    fs::remove_all(dir / "share", ec);
    // Both helpers return a function that dataFolder() calls later, so `from` is captured by
    // value; a reference to the parameter would dangle by then.
    const auto copyOf = [](const std::string& from) {
      return [from](const fs::path& to) { fs::copy_file(from, to); };
    };
    const auto damaged = [this](const std::string& from, const char* tag, char byte) {
      return [from, tag, byte](const fs::path& to) {
        std::string font = readBytes(from);
        fill(font, tag, byte);
        std::ofstream(to, std::ios::binary) << font;
      };
    };
    // One font is damaged and the other is a good copy, so the message looked for can be traced to
    // the font the row is about.
    const std::string data = row.damageWords
                                 ? dataFolder(damaged(kWordsFont, "head", '\0'), copyOf(kIconFont))
                                 : dataFolder(copyOf(kWordsFont), damaged(kIconFont, "head", '\0'));
    const BinaryResult r = run({"play", "--hidden", "--width", "320", "--height", "180", "--fixed-fps", "30",
                                "--frames", "20", "--prefs", (dir / "prefs.sqlite").string()},
                               {"PROWL_DATA_DIR=" + data});
    EXPECT_EQ(r.exit, 0) << r.err;
    for (const std::string& s : row.said) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
  }
}

// ---- 2 and 5: a folder, a huge file or a FIFO where a font belongs

TEST_F(HostileAssets, AFontThatIsNoFileIsRefusedWithoutReadingIt) {
  fs::create_directories(dir / "folder.ttf");
  // The file starts as the real font, so nothing but its size can be the reason for the refusal.
  // The shift is done in uintmax_t because 5 << 30 does not fit a 32-bit int.
  const std::string big = sparse("big.ttf", readBytes(kWordsFont), std::uintmax_t{5} << 30);
  const std::string pipe = fifo("pipe.ttf");
  // `said` serves two checks: the whole error of Font::load in the first loop, and a part of the
  // program's stderr in the second.
  const struct {
    const char* item;
    std::string file;
    const char* said;
  } rows[] = {
      {"2 a folder", (dir / "folder.ttf").string(), "this is a folder, not a file"},
      {"2 a 5 GB sparse font", big, "larger than 32 MiB, the most a font may have"},
      {"5 a FIFO", pipe, "not a regular file but a FIFO"},
      {"a missing font", (dir / "none.ttf").string(), "no such file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    Font font;
    std::string error;
    // The font is loaded in the test's own process, where no timeout applies, so a blocking open
    // would stop the whole suite. Each row gets a new watchdog and with it the full 15 seconds.
    const Watchdog watchdog(fifos);
    EXPECT_FALSE(font.load(row.file, 48, error));
    EXPECT_EQ(error, row.file + ": cannot read the font: " + row.said);
    EXPECT_FALSE(font.loaded());
  }
  // As a player's `play` meets them: said, and the game plays on.
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  // The first loop's checks have already run when the display test above skips the rest, so a
  // machine without a display still covers the loader.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    std::error_code ec;
    fs::remove_all(dir / "share", ec);
    // Each kind of non-file is put in the font's place: a real folder for a folder, a link for the
    // big file and the FIFO, nothing for the missing one. The status calls look at the entry
    // without opening it, so the test itself does not block on the FIFO.
    const std::string data = dataFolder(
        [&](const fs::path& to) {
          if (fs::is_directory(row.file))
            fs::create_directories(to);
          else if (fs::exists(fs::symlink_status(row.file)))
            fs::create_symlink(row.file, to);
        },
        [](const fs::path& to) { fs::copy_file(kIconFont, to); });
    const BinaryResult r = run({"play", "--hidden", "--width", "320", "--height", "180", "--fixed-fps", "30",
                                "--frames", "10", "--prefs", (dir / "prefs.sqlite").string()},
                               {"PROWL_DATA_DIR=" + data});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find(std::string("DejaVuSans.ttf: cannot read the font: ") + row.said), std::string::npos)
        << r.err;
  }
}

// ---- 5 and 10: FIFOs and huge files where a sound or heights belong

TEST_F(HostileAssets, ASoundOrHeightsFileThatIsNoFileIsSaidByValidateAndLeftOutByTheRun) {
  fifo("content/pipe.wav");
  fifo("content/pipe.heights");
  // The header claims almost 4 GB of samples and the file really is 6 GB long, so the refusal must
  // come from the cap on size and not from a mismatch between the two.
  sparse("content/huge.wav", wavHeader(0xFFFFFFF0u), std::uintmax_t{6} << 30);
  sparse("content/huge.heights", "0 ", std::uintmax_t{1} << 30);
  fs::create_directories(dir / "content" / "folder.wav");
  write("content/claims.png", png(16384, 16384, 4));
  const auto sound = [](const std::string& file) {
    return "  - name: Speaker\n    components:\n      - type: AudioSource\n        clip: " + file +
           "\n        playOnStart: true\n";
  };
  // With 3 samples the terrain is 3 x 3. `heightsFile` is the fifth line of the objects and its
  // value follows 21 characters, hence the position 6:22 in the rows below.
  const auto ground = [](const std::string& file) {
    return "  - name: Ground\n    components:\n      - type: TerrainCollider\n        samples: 3\n"
           "        heightsFile: " +
           file + "\n";
  };
  // The rows pin two different answers to one fault: validate refuses the scene with its position,
  // and the run goes on and says what it does without the asset.
  const struct {
    const char* item;
    std::string objects;
    std::string validateSaid;  // after "scene.yaml:"
    std::string runSaid;
  } rows[] = {
      {"5 a FIFO for a sound", sound("pipe.wav"),
       "5:15: field \"clip\" of AudioSource: the sound clip \"pipe.wav\": not a regular file but a FIFO",
       "sound clip \"pipe.wav\" (" + (dir / "content" / "pipe.wav").string() +
           "): not a regular file but a FIFO; it stays silent"},
      {"5 a FIFO for heights", ground("pipe.heights"),
       "6:22: field \"heightsFile\" of TerrainCollider: the heights file \"pipe.heights\": not a regular "
       "file "
       "but a FIFO",
       "pipe.heights\": not a regular file but a FIFO (3 x 3 samples); using a flat terrain"},
      {"10 a 6 GB sparse WAV", sound("huge.wav"),
       "5:15: field \"clip\" of AudioSource: the sound clip \"huge.wav\": larger than 64 MiB, the most a "
       "sound "
       "clip may have",
       "huge.wav): larger than 64 MiB, the most a sound clip may have; it stays silent"},
      {"10 a 1 GB sparse heights file", ground("huge.heights"),
       "6:22: field \"heightsFile\" of TerrainCollider: the heights file \"huge.heights\": larger than 32 "
       "MiB",
       "huge.heights\": larger than 32 MiB, the most a heights file may have"},
      {"5 a folder for a sound", sound("folder.wav"),
       "5:15: field \"clip\" of AudioSource: the sound clip \"folder.wav\": this is a folder, not a file",
       "folder.wav): this is a folder, not a file; it stays silent"},
      // A run without a window draws no texture; the drawn side is below.
      {"10 a small PNG declaring 16384 x 16384",
       "  - name: Paint\n    components:\n      - type: Material\n        mainTexture: claims.png\n",
       "5:22: field \"mainTexture\" of Material: the texture \"claims.png\": declares 16384 x 16384 pixels, "
       "more "
       "than 4096 on a side",
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    // Only the scene is rewritten between rows. The planted assets stay, so a row refers to one of
    // them and the others go unused.
    const std::string p = project(row.objects);
    const std::string scene = (dir / "content" / "scene.yaml").string();
    const BinaryResult v = run({"validate", "--project", p, scene});
    EXPECT_EQ(v.exit, 1) << v.err;
    EXPECT_NE(v.err.find(scene + ":" + row.validateSaid), std::string::npos) << v.err;
    const BinaryResult r =
        run({"run", "--project", p, "--frames", "3", "--prefs", (dir / "p.sqlite").string()});
    EXPECT_EQ(r.exit, 0) << r.err;
    // An empty runSaid means the run has nothing to report. It must still exit with 0 and print
    // its closing line, which shows that it got through all 3 frames.
    if (!row.runSaid.empty()) {
      EXPECT_NE((r.out + r.err).find(row.runSaid), std::string::npos) << r.out << r.err;
    }
    EXPECT_NE((r.out + r.err).find("prowl run: 3 frames at"), std::string::npos) << r.out << r.err;
  }
}

// The readers on their own: each refusal is said before anything the file
// declares is allocated, and a good file of each kind still reads.
TEST_F(HostileAssets, SizeCapsAreCheckedBeforeAnythingIsRead) {
  const std::string hugeWav = sparse("huge.wav", wavHeader(0xFFFFFFF0u), std::uintmax_t{6} << 30);
  // The file is 108 bytes long but its data chunk claims nearly 4 GB. A reader that sized its
  // buffer from the claim would allocate that much before noticing.
  const std::string lyingWav = write("lying.wav", wavHeader(0xFFFFFFF0u) + std::string(64, '\x01'));
  const std::string goodWav = write("good.wav", wavHeader(8) + std::string(8, '\x01'));
  const std::string hugeHeader = write("claims.png", png(16384, 16384, 4));
  // This image and the next sit on both sides of the limit: 4097 is refused and 4096 must read.
  // The accepted one has to yield 4096 * 2 * 4 = 32,768 bytes of RGBA from its grey pixels.
  const std::string wide = write("wide.png", png(4097, 1, 1));
  const std::string atTheCap = write("at_the_cap.png", png(4096, 2, 2));
  // One byte over 16 MiB, with a valid image at the front, so the cap on the file's size is the
  // only rule it breaks.
  const std::string bigPng = sparse("big.png", png(2, 2, 2), (std::uintmax_t{16} << 20) + 1);
  // A chunk that claims 2 GB: the image reader would grow its buffer to
  // that before reading the bytes (a fuzzer's finding).
  std::string lyingChunk = png(9, 9, 9);
  // A chunk's length stands in the 4 bytes before its kind. The signature takes 8 bytes and IHDR
  // 25, so the length is at 33 and "IDAT" at 37. The new value is 2,147,483,632.
  lyingChunk.replace(lyingChunk.find("IDAT") - 4, 4, "\x7F\xFF\xFF\xF0", 4);
  const std::string lyingPng = write("lying.png", lyingChunk);
  const std::string bitmap = write("picture.bmp", "BM" + std::string(60, '\0'));
  // `read` returns the reader's result, and for the good files also checks what was read, so a
  // reader that succeeds with the wrong size fails its row.
  struct Row {
    const char* item;
    std::function<bool(std::string&)> read;
    const char* said;  // null: reads
  };
  const Row rows[] = {
      {"10 a 6 GB sparse WAV",
       [&](std::string& e) {
         AudioClip c;
         return readWav(hugeWav, c, e);
       },
       "larger than 64 MiB, the most a sound clip may have"},
      {"10 a WAV whose data chunk claims 4 GB",
       [&](std::string& e) {
         AudioClip c;
         return readWav(lyingWav, c, e);
       },
       "a chunk runs past the end of the file"},
      {"a good WAV",
       [&](std::string& e) {
         AudioClip c;
         return readWav(goodWav, c, e) && c.samples.size() == 4;
       },
       nullptr},
      {"10 a small PNG declaring 16384 x 16384",
       [&](std::string& e) {
         TextureImage t;
         return readTexture(hugeHeader, t, e);
       },
       "declares 16384 x 16384 pixels, more than 4096 on a side"},
      {"10 a PNG one pixel too wide",
       [&](std::string& e) {
         TextureImage t;
         return readTexture(wide, t, e);
       },
       "declares 4097 x 1 pixels, more than 4096 on a side"},
      {"a PNG as wide as the cap",
       [&](std::string& e) {
         TextureImage t;
         return readTexture(atTheCap, t, e) && t.width == 4096 && t.rgba.size() == 4096u * 2 * 4;
       },
       nullptr},
      {"10 a PNG chunk claiming 2 GB",
       [&](std::string& e) {
         TextureImage t;
         return readTexture(lyingPng, t, e);
       },
       "a damaged image: a chunk runs past the end of the file"},
      {"another kind of image",
       [&](std::string& e) {
         TextureImage t;
         return readTexture(bitmap, t, e);
       },
       "not a PNG image"},
      {"10 a PNG over the texture's size cap",
       [&](std::string& e) {
         TextureImage t;
         return readTexture(bigPng, t, e);
       },
       "larger than 16 MiB, the most a texture may have"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.item);
    std::string error;
    const bool read = row.read(error);
    if (!row.said) {
      EXPECT_TRUE(read) << error;
      continue;
    }
    EXPECT_FALSE(read);
    // The comparison is with the whole error, so these readers give the bare reason without a
    // path. The file's name is in the messages that validate, run and play print, which the other
    // tests look for.
    EXPECT_EQ(error, row.said);
  }
}

// As a player meets it: the panel is drawn without the texture, at once.
TEST_F(HostileAssets, ATextureDeclaringAHugeImageIsDrawnWithoutIt) {
  if (const std::string problem = GlWindow::displayProblem(); !problem.empty())
    GTEST_SKIP() << "nothing to draw on here: " << problem;
  write("content/claims.png", png(16384, 16384, 4));
  // The panel's Surface names the Paint material, so the texture is really asked for when the
  // camera draws. A material that nothing uses might not show the refusal.
  const std::string p = project(
      "  - name: Sun\n    components:\n      - type: Light\n"
      "  - name: View\n    position: [0, 1, -5]\n    components:\n      - type: Camera\n"
      "  - name: Paint\n    components:\n      - type: Material\n        mainTexture: claims.png\n"
      "  - name: Panel\n    position: [0, 1, 0]\n    components:\n      - type: BoxCollider\n"
      "        size: [1.6, 1.6, 0.2]\n      - type: Surface\n        materials: [Paint]\n");
  const BinaryResult r =
      run({"play", "--project", p, "--hidden", "--width", "320", "--height", "180", "--fixed-fps", "30",
           "--frames", "5", "--prefs", (dir / "prefs.sqlite").string()});
  EXPECT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.err.find("texture \"claims.png\" (" + (dir / "content" / "claims.png").string() +
                       "): declares 16384 x 16384 pixels, more than 4096 on a side; drawn without it"),
            std::string::npos)
      << r.err;
}

// A heights file is whitespace-separated finite numbers, exactly as many as
// the terrain has samples.
TEST(HostileHeights, OnlyExactlyTheSamplesAsFiniteNumbersAreTaken) {
  // The count in a refusal is how many numbers were read before the bad one: "0 1 x 3" stops after
  // 2. A unit stuck to a number spoils it, so "3.5m" stops after 3, and 1e39 is refused because a
  // float ends near 3.4e38.
  const struct {
    const char* text;
    std::size_t want;
    const char* said;  // null: reads
  } rows[] = {
      {"0 1.5\n-2 +3e1", 4, nullptr},
      {"0 1 2", 4, "has 3 heights, 4 needed"},
      {"0 1 2 3 4", 4, "has 5 heights, 4 needed"},
      {"0 1 x 3", 4, "has something other than a number after 2 heights"},
      {"0 1 2 3.5m", 4, "has something other than a number after 3 heights"},
      {"0 nan 2 3", 4, "has something other than a number after 1 heights"},
      {"0 inf 2 3", 4, "has something other than a number after 1 heights"},
      {"0 1e39 2 3", 4, "has something other than a number after 1 heights"},
      {"+-1 1 2 3", 4, "has something other than a number after 0 heights"},
      {"", 4, "has 0 heights, 4 needed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<float> heights;
    std::string error;
    const bool read = parseHeights(row.text, row.want, heights, error);
    if (!row.said) {
      EXPECT_TRUE(read) << error;
      // Line breaks count as spaces, and signs and exponents are taken: "+3e1" reads as 30.
      EXPECT_EQ(heights, (std::vector<float>{0, 1.5f, -2, 30}));
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_EQ(error, row.said);
    // A refusal must leave the list empty even when some numbers were good, so a caller cannot
    // build a terrain from half a file.
    EXPECT_TRUE(heights.empty());
  }
}

// ---- 9: content paths that lead out of the content folder

TEST_F(HostileAssets, AssetPathsStayInsideTheContentFolder) {
  // The file outside really exists, so the climbing rows that name it cannot pass merely because
  // nothing was found there.
  write("outside.yaml", "parameters: {}\nlayers: []\n");
  write("content/clips/Mine.yaml", readBytes(kContent + "/clips/Prey.yaml"));
  std::string climb;
  const fs::path content = dir / "content";
  // Adds one "../" for each part of the path, the root included, which is at least as many as are
  // needed to reach the root. The extra one is harmless, since the parent of the root is the root.
  for (auto it = content.begin(); it != content.end(); ++it) climb += "../";
  // One field takes the path under test and the other keeps a good value, so the single fault
  // expected below belongs to the field named in the row.
  const auto rig = [](const std::string& field, const std::string& path) {
    const std::string look = field == "look" ? path : "looks/Zebra.yaml";
    const std::string clips = field == "clips" ? path : "clips/Prey.yaml";
    return "  - name: Body\n    components:\n      - type: Rig\n        look: " + look +
           "\n        clips: " + clips + "\n";
  };
  const auto machine = [](const std::string& path) {
    return "  - name: Body\n    components:\n      - type: AnimationStateMachine\n        controller: " +
           path + "\n";
  };
  const auto sound = [](const std::string& path) {
    return "  - name: Speaker\n    components:\n      - type: AudioSource\n        clip: " + path + "\n";
  };
  // A path is judged by where it ends up, not by whether it contains "..". In "sounds/../../x.wav"
  // the first ".." cancels "sounds" and the second leaves the folder, while
  // "clips/../clips/Mine.yaml" comes back in and is accepted.
  const struct {
    const char* item;
    std::string objects;
    std::string said;  // after "scene.yaml:"; empty: accepted
  } rows[] = {
      {"9 Rig.look absolute", rig("look", "/etc/passwd"),
       "5:15: field \"look\" of Rig: the path \"/etc/passwd\" is an absolute path"},
      {"9 Rig.look climbing", rig("look", "../outside.yaml"),
       "5:15: field \"look\" of Rig: the path \"../outside.yaml\" leads out of the content folder"},
      {"9 Rig.clips absolute", rig("clips", "/etc/passwd"),
       "6:16: field \"clips\" of Rig: the path \"/etc/passwd\" is an absolute path"},
      {"9 Rig.clips climbing to the root", rig("clips", climb + "etc/passwd"),
       "6:16: field \"clips\" of Rig: the path \"" + climb + "etc/passwd\" leads out of the content folder"},
      {"9 AnimationStateMachine.controller climbing", machine("../outside.yaml"),
       "5:21: field \"controller\" of AnimationStateMachine: the path \"../outside.yaml\" leads out of the "
       "content folder"},
      {"9 AudioSource.clip absolute", sound("/dev/zero"),
       "5:15: field \"clip\" of AudioSource: the path \"/dev/zero\" is an absolute path"},
      {"9 AudioSource.clip climbing", sound("sounds/../../x.wav"),
       "5:15: field \"clip\" of AudioSource: the path \"sounds/../../x.wav\" leads out of the content "
       "folder"},
      {"a climb that comes back in", rig("clips", "clips/../clips/Mine.yaml"), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    const std::string p = project(row.objects);
    const std::string scene = (dir / "content" / "scene.yaml").string();
    const BinaryResult v = run({"validate", "--project", p, scene});
    // The scene is loaded in this process as well as by the program, so the component classes must
    // be registered before loadSceneFile can build them.
    app::registerRuntimeClasses();
    ProjectSettings settings;
    // The project and the scene share this list. The later check for exactly one error therefore
    // also shows that loading the project added none.
    std::vector<SceneError> errors;
    ASSERT_TRUE(loadProject(p, settings, errors));
    const std::unique_ptr<Scene> loaded = loadSceneFile(scene, "Only", 0, settings, errors);
    if (row.said.empty()) {
      EXPECT_EQ(v.exit, 0) << v.err;
      EXPECT_TRUE(loaded);
      continue;
    }
    EXPECT_EQ(v.exit, 1) << v.err;
    EXPECT_NE(v.err.find(scene + ":" + row.said), std::string::npos) << v.err;
    EXPECT_EQ(v.err.find("root:"), std::string::npos) << "a foreign file's text was echoed: " << v.err;
    // The load refuses it as a prefab path that leads out: the scene does not start.
    EXPECT_FALSE(loaded);
    // The count is asserted before errors[0] is read, so an empty list ends the test and is not
    // indexed.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text().find(row.said), std::string::npos) << errors[0].text();
  }
}

// A clip file's base lies beside it or below it.
TEST_F(HostileAssets, AClipFilesBaseStaysInItsFolder) {
  // Both files are good copies of a shipped clip file, so a refusal can only be about where the
  // base lies.
  write("Outside.yaml", readBytes(kContent + "/clips/Prey.yaml"));
  write("clips/Prey.yaml", readBytes(kContent + "/clips/Prey.yaml"));
  const struct {
    const char* item;
    std::string base;
    const char* said;  // null: accepted
  } rows[] = {
      {"9 a climb", "../Outside.yaml", "leads out of the clip file's folder"},
      {"9 a climb that comes back", "../clips/Prey.yaml", "leads out of the clip file's folder"},
      {"9 absolute", (dir / "Outside.yaml").string(), "is an absolute path"},
      {"beside it", "Prey.yaml", nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    // The file is a single line, and "base: " takes 6 characters, so the faults are expected at
    // 1:7.
    const std::string file = write("clips/Fuzzy.yaml", "base: " + row.base + "\n");
    std::vector<SceneError> errors;
    const auto clips = loadRigClipsFile(file, errors);
    const BinaryResult v = run({"validate", file});
    if (!row.said) {
      EXPECT_TRUE(clips) << (errors.empty() ? "" : errors[0].text());
      EXPECT_EQ(v.exit, 0) << v.err;
      continue;
    }
    EXPECT_FALSE(clips);
    ASSERT_EQ(errors.size(), 1u);
    // The end of the message depends on the kind of fault, so it is picked by looking for
    // "absolute" in the row's text. A new row about an absolute path needs that word to get the
    // right ending.
    EXPECT_EQ(errors[0].text(), file + ":1:7: \"base\": \"" + row.base + "\" " + row.said +
                                    (std::string(row.said).find("absolute") != std::string::npos
                                         ? "; a base is named from the clip file's folder"
                                         : "; a base lies in it or below it"));
    EXPECT_EQ(v.exit, 1) << v.err;
    // The program must print the same text as the loader, so both ways of reading the file are
    // held to one message.
    EXPECT_NE(v.err.find(errors[0].text()), std::string::npos) << v.err;
  }
}

}  // namespace
}  // namespace prowl
