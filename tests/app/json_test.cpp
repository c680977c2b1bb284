/*
 * Checks the engine's JSON output by reading it back with the strict JsonReader, so malformed text
 * throws before any value is compared. Two tests drive JsonWriter directly, through strings,
 * numbers, nesting and calls it must refuse. The last registers report sections that go wrong in
 * different ways and expects Report::writeAll to still give a readable document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "app/json_reader.h"
#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"

namespace prowl {
namespace {

using test::JsonReader;

TEST(JsonWriter, StringsReadBackAsWrittenWithBadBytesReplaced) {
  // U+FFFD, the Unicode replacement character, in UTF-8.
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string readBack;
  };
  // The replacement is per byte, not per sequence: the cut E2 82 reads back as two marks and the
  // encoded surrogate ED A0 80 as three. The explicit length 10 keeps the embedded NUL from ending
  // that string early.
  const Case cases[] = {
      {"plain", "plain"},
      {"quote \" and backslash \\", "quote \" and backslash \\"},
      {"tab\tnew\nline\r", "tab\tnew\nline\r"},
      {std::string("nul\0bell\x07\x1f", 10), std::string("nul\0bell\x07\x1f", 10)},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xBE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x90\xBE"},
      {"stray \xFF byte", "stray " + replacement + " byte"},
      {"cut \xE2\x82", "cut " + replacement + replacement},
      {"overlong \xC0\xAF", "overlong " + replacement + replacement},
      {"surrogate \xED\xA0\x80", "surrogate " + replacement + replacement + replacement},
  };
  for (const Case& c : cases) {
    JsonWriter w;
    w.beginArray().value(c.in).endArray();
    const test::Json j = JsonReader::parse(w.str());
    EXPECT_EQ(j.array().at(0).str(), c.readBack) << w.str();
  }
  EXPECT_EQ(jsonQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
}

TEST(JsonWriter, NestingNumbersAndMisuse) {
  for (bool pretty : {true, false}) {
    JsonWriter w(pretty);
    w.beginObject();
    // The "inf" field is given a NaN. JSON can express neither, so it must come out as null.
    w.field("n", 3).field("f", 0.1f).field("d", 2.5).field("inf", std::nan("")).field("yes", true);
    w.key("empty").beginObject().endObject();
    w.key("list").beginArray().value(1).beginArray().endArray().null().endArray();
    w.endObject();
    ASSERT_TRUE(w.complete());
    const test::Json j = JsonReader::parse(w.str());
    EXPECT_EQ(j["n"].number(), 3);
    EXPECT_EQ(w.str().find("0.100000"), std::string::npos) << "a float should print as its shortest form";
    // Widening 0.1f to double gives about 0.1000000015, so this passes only if the float's own
    // short digits were printed.
    EXPECT_DOUBLE_EQ(j["f"].number(), 0.1);
    EXPECT_EQ(j["d"].number(), 2.5);
    EXPECT_TRUE(j["inf"].isNull());
    EXPECT_TRUE(j["yes"].boolean());
    EXPECT_TRUE(j["empty"].object().empty());
    ASSERT_EQ(j["list"].array().size(), 3u);
    EXPECT_TRUE(j["list"].array()[2].isNull());
  }
  JsonWriter w;
  w.beginObject();
  // Inside an object a value needs a key first, and endArray does not match the open object. The
  // refused calls must leave the writer usable, because key("k") still has to succeed after them.
  EXPECT_THROW(w.value(1), std::logic_error);
  EXPECT_THROW(w.endArray(), std::logic_error);
  w.key("k");
  EXPECT_THROW(w.key("again"), std::logic_error);
  EXPECT_FALSE(w.complete());
}

TEST(Report, BrokenSectionBecomesNullAndTheRestStays) {
  Log::setEcho(false);
  Log::clear();
  Report::add("test.good", [](JsonWriter& w, Engine& e) {
    w.beginObject().field("frames", e.clock().frameCount()).endObject();
  });
  // Throws with its object still open, so the half-written part must not reach the document.
  Report::add("test.throws", [](JsonWriter& w, Engine&) {
    w.beginObject();
    throw std::runtime_error("boom");
  });
  Report::add("test.silent", [](JsonWriter&, Engine&) {});
  Report::add("test.twice", [](JsonWriter& w, Engine&) { w.value(1).value(2); });
  // The sections are registered through static calls and would outlive this test; the destructor
  // removes them on early exits too.
  struct Cleanup {
    ~Cleanup() {
      for (const char* n : {"test.good", "test.throws", "test.silent", "test.twice"}) Report::remove(n);
    }
  } cleanup;

  Engine engine;
  engine.frame(0.1);
  JsonWriter w;
  Report::writeAll(w, engine);
  const test::Json j = JsonReader::parse(w.str());
  EXPECT_EQ(j["test.good"]["frames"].number(), 1);
  for (const char* broken : {"test.throws", "test.silent", "test.twice"}) {
    EXPECT_TRUE(j[broken].isNull()) << broken;
    EXPECT_TRUE(Log::mentions(std::string("report section \"") + broken + "\" left out")) << broken;
  }
  EXPECT_TRUE(Log::mentions("boom"));
}

}  // namespace
}  // namespace prowl
