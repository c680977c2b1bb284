/*
 * Checks what the controller loader reports for bad input: a broken file on disk, short inline
 * texts with one fault apiece, and a path with no file. Each test collects SceneErrors in a vector
 * and expects the load itself to come back false. For YAML faults the errors then go to
 * expectFaults, which compares them one by one, in order, with rows of expected line, column, key
 * and message. A change to a message's wording or to the order of reporting therefore fails here.
 */
#include "platform/anim/animation_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/anim_rig.h"

namespace prowl {
namespace {

// One expected error. Line and column count from 1; the message is the bare text, without the
// file, position and key that text() puts before it.
struct Fault {
  int line, column;
  const char* field;
  const char* message;
};

// A failed ASSERT leaves this helper but not the test that called it, so callers still have to
// check before they index `errors` themselves.
void expectFaults(const std::vector<SceneError>& errors, const std::vector<Fault>& expected) {
  // The sizes must match before the loop indexes both vectors. The lambda runs when the check
  // fails and lists the reported errors in full.
  ASSERT_EQ(errors.size(), expected.size()) << ::testing::PrintToString([&] {
    std::vector<std::string> t;
    for (const SceneError& e : errors) t.push_back(e.text());
    return t;
  }());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(errors[i].text());
    EXPECT_EQ(errors[i].line, expected[i].line);
    EXPECT_EQ(errors[i].column, expected[i].column);
    EXPECT_EQ(errors[i].field, expected[i].field);
    EXPECT_EQ(errors[i].message, expected[i].message);
  }
}

TEST(AnimationController, ReportsEveryFaultOfAFileWithLineColumnAndKey) {
  std::vector<SceneError> errors;
  const std::string file = anim_test::fixture("broken.yaml");
  EXPECT_FALSE(loadControllerFile(file, errors));
  expectFaults(
      errors,
      {
          {3, 10, "parameters",
           "parameter \"speed\": expected true or false (a bool), a number (a float) or trigger, "
           "got \"fast\""},
          {6, 14, "default", "no state \"Closd\" in layer \"Base\" (did you mean \"Closed\"?)"},
          {9, 9, "lenght", "not a key of a state (did you mean \"length\"?)"},
          {11, 17, "length", "expected a length above 0, got \"0\""},
          {13, 20, "time", "the event is at 2 s but the clip of \"Open\" is 1 s long"},
          {15, 34, "property", "no property \"alpa\" (did you mean \"alpha\"?)"},
          {17, 28, "to", "no state \"Opne\" in layer \"Base\"; its states are \"Closed\" or \"Open\""},
          {18, 40, "when", "parameter \"isOpen\" is a bool: test it, as in \"isOpen\" or \"not isOpen\""},
          {19, 9, "transitions", "a transition needs \"when\", \"exitTime\" or both"},
      });
  // expectFaults may have returned early on an empty list, so this guards errors[0] below.
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0].text(),
            file +
                ":3:10: \"parameters\": parameter \"speed\": expected true or false (a bool), a "
                "number (a float) or trigger, got \"fast\"");
}

TEST(AnimationController, ReportsFaultsOfTheWholeText) {
  struct Case {
    const char* text;
    Fault fault;
  };
  const std::vector<Case> cases = {
      {"layers: [{states: []}\nparameters: {}",
       {2, 1, "",
        "not valid YAML: did not find expected ',' or ']' (while parsing a flow sequence at line 1, column "
        "9)"}},
      {"parameters: {}", {1, 1, "layers", "a controller needs \"layers\""}},
      {"layers:\n  - states: []", {2, 5, "states", "a layer needs at least one state"}},
      {"layers: [{states: [{name: A}, {name: A}]}]",
       {1, 38, "name", "a second state named \"A\" in layer \"Layer 0\""}},
      {"parameters: {go: false}\nlayers: [{states: [{name: A}], transitions: [{from: A, to: A, when: og}]}]",
       {2, 69, "when", "no parameter \"og\"; its parameters are \"go\""}},
      {"parameters: {go: false}\nlayers: [{states: [{name: A}], transitions: [{from: A, to: A, when: go "
       ">}]}]",
       {2, 69, "when",
        "expected a condition such as \"isOpen\", \"not isOpen\", \"speed > 0.5\" or \"speed < 0.5\", got "
        "\"go >\""}},
      {"layers: [{states: [{name: A, tracks: [{property: position, keys: [[0.5, [0, 0, 0]], [0.2, [1, 1, "
       "1]]]}]}]}]",
       {1, 86, "keys", "keys must be in time order: 0.2 s comes after 0.5 s"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SceneError> errors;
    EXPECT_FALSE(parseController(c.text, "inline.yaml", errors));
    // A list of one row also demands that a fault brings no follow-up errors with it.
    expectFaults(errors, {c.fault});
  }
}

TEST(AnimationController, MissingFileIsAFaultOfTheFile) {
  std::vector<SceneError> errors;
  const std::string file = anim_test::fixture("missing.yaml");
  EXPECT_FALSE(loadControllerFile(file, errors));
  ASSERT_EQ(errors.size(), 1u);
  // With no text to point into, the error has neither line and column nor key.
  EXPECT_EQ(errors[0].text(), file + ": no such file");
}

}  // namespace
}  // namespace prowl
