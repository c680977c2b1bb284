// The user interface components: layout, group switches, buttons and the
// labels dump section.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/report.h"
#include "platform/scene/scene_file.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/group_switches.h"
#include "platform/ui/image.h"
#include "platform/ui/text_label.h"
#include "platform/ui/ui_classes.h"
#include "platform/ui/ui_rect.h"

namespace prowl {
namespace {

// What buttons' bindings reach.
class UiProbe : public Component {
 public:
  int hits = 0;
  // Raw pointers kept in call order. A test compares them by address with the group it expects, so
  // that group has to be still alive then.
  std::vector<const GroupSwitches*> opened;
  void hit() { ++hits; }
  void open(Ref<GroupSwitches> panel) { opened.push_back(panel.tryGet()); }
  static void describe(ClassBuilder<UiProbe>& c) {
    // A binding names its method by these strings, so renaming one here means changing the
    // bindings that use it too.
    c.method("hit", &UiProbe::hit).method("open", &UiProbe::open);
  }
};

// Call this before building or loading a scene. Clearing the log lets the error counts below cover
// the current test alone. Every test calls it, so registering the same classes again has to be
// harmless.
void registerClasses() {
  registerUiClasses();
  ClassRegistry::add<UiProbe>("UiProbe");
  Log::setEcho(false);
  Log::clear();
}

// Counts since the last Log::clear(); each comparison adds 0 or 1.
std::size_t errorCount() {
  std::size_t n = 0;
  for (const LogLine& l : Log::lines()) n += l.level == LogLevel::Error;
  return n;
}

Binding bind(Component& target, std::string method) {
  Binding b;
  b.target = &target;
  b.method = std::move(method);
  return b;
}

// Runs the report section registered as "labels" against this engine. If there is none, the plain
// sentence it returns can't match the expected JSON, so the comparison fails with a readable
// message.
std::string labelsDump(Engine& engine) {
  for (const Report::Entry& e : Report::sections())
    if (e.name == "labels") {
      JsonWriter w(false);
      e.write(w, engine);
      return w.str();
    }
  return "no labels section";
}

// Canvas (group) / Panel (group) / Play (button): each row turns one thing off.
struct ClickCase {
  const char* name;
  // The defaults describe a button that nothing blocks, while accepted starts false, so a row
  // names just what it changes. Designated initialisers must follow the order of these fields.
  bool objectActive = true;
  bool buttonEnabled = true;
  bool buttonInteractable = true;
  bool outerInteractable = true;
  bool outerBlocksInput = true;
  bool ownBlocksInput = true;
  bool outerGroupEnabled = true;
  bool accepted = false;
};

TEST(Button, TakesAClickOnlyWhenItAndEveryGroupAboveItLetInputThrough) {
  registerClasses();
  const ClickCase cases[] = {
      {.name = "all on", .accepted = true},
      {.name = "object inactive", .objectActive = false},
      {.name = "button disabled", .buttonEnabled = false},
      {.name = "button not interactable", .buttonInteractable = false},
      {.name = "ancestor group not interactable", .outerInteractable = false},
      {.name = "ancestor group passes input through", .outerBlocksInput = false},
      {.name = "own group passes input through", .ownBlocksInput = false},
      {.name = "a disabled group sets nothing",
       .outerInteractable = false,
       .outerBlocksInput = false,
       .outerGroupEnabled = false,
       .accepted = true},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    Log::clear();
    Engine engine;
    auto scene = std::make_unique<Scene>("Ui");
    SceneObject& flow = scene->create("Flow");
    UiProbe& probe = flow.add<UiProbe>();
    SceneObject& canvas = scene->create("Canvas");
    canvas.add<Canvas>();
    auto& outer = canvas.add<GroupSwitches>();
    SceneObject& panel = scene->create("Panel", &canvas);
    panel.add<GroupSwitches>();
    SceneObject& play = scene->create("Play", &panel);
    auto& own = play.add<GroupSwitches>();
    auto& button = play.add<Button>();
    button.onClick.push_back(bind(probe, "hit"));
    // Moving the unique_ptr hands over the scene without relocating it, so the references taken
    // above stay good. The switches are set after activation, so the click has to go by their
    // present state.
    engine.activate(std::move(scene));

    // Switches off the button's parent rather than the button, so the refusal has to come from an
    // inactive ancestor.
    panel.setActive(c.objectActive);
    button.setEnabled(c.buttonEnabled);
    button.interactable = c.buttonInteractable;
    outer.setInteractable(c.outerInteractable);
    outer.setBlocksInput(c.outerBlocksInput);
    outer.setEnabled(c.outerGroupEnabled);
    own.setBlocksInput(c.ownBlocksInput);

    EXPECT_EQ(button.click(), c.accepted);
    EXPECT_EQ(probe.hits, c.accepted ? 1 : 0);
    EXPECT_EQ(button.acceptsClicks(), c.accepted);
    EXPECT_EQ(errorCount(), 0u);
    // A refused click leaves a message in the log, but not at error level: the error count above
    // is zero for refused rows too.
    EXPECT_EQ(Log::mentions("refused a click"), !c.accepted);
  }
}

TEST(GroupSwitches, AlphaMultipliesDownTheTreeAndOffSwitchesInherit) {
  registerClasses();
  Scene scene("Ui");
  SceneObject& outer = scene.create("Outer");
  outer.add<GroupSwitches>().setAlpha(0.5f);
  SceneObject& middle = scene.create("Middle", &outer);
  auto& unwired = middle.add<GroupSwitches>();
  // This group would hide and block everything below it, but it is disabled, so alpha and input
  // must pass through as if it were absent.
  unwired.setAlpha(0);
  unwired.setInteractable(false);
  unwired.setEnabled(false);
  SceneObject& inner = scene.create("Inner", &middle);
  auto& innerGroup = inner.add<GroupSwitches>();
  innerGroup.setAlpha(0.4f);
  SceneObject& leaf = scene.create("Leaf", &inner);
  auto& image = leaf.add<Image>();
  image.color.a = 0.5f;

  // Middle's 0 is skipped, leaving Outer's 0.5. Inner gives 0.5 * 0.4 = 0.2, and the image's own
  // 0.5 brings the drawn alpha to 0.1.
  EXPECT_FLOAT_EQ(GroupSwitches::alphaAt(middle), 0.5f);
  EXPECT_FLOAT_EQ(innerGroup.effectiveAlpha(), 0.2f);
  EXPECT_FLOAT_EQ(image.drawnColor().a, 0.1f);
  EXPECT_TRUE(innerGroup.effectiveInteractable());
  AlphaTarget& fade = innerGroup;  // what an animation's fade track drives
  // Replaces Inner's 0.4, so the image is now drawn at 0.5 * 0.8 * 0.5 = 0.2.
  fade.setAnimatedAlpha(0.8f);
  EXPECT_FLOAT_EQ(image.drawnColor().a, 0.2f);

  outer.find<GroupSwitches>()->setInteractable(false);
  EXPECT_FALSE(innerGroup.effectiveInteractable());
  EXPECT_TRUE(innerGroup.effectiveBlocksInput());
  EXPECT_FALSE(GroupSwitches::interactableAt(leaf));
  // The answer is the group that really stops input. Middle is nearer the leaf and not
  // interactable either, but being disabled it must not be named.
  EXPECT_EQ(GroupSwitches::inputStopAt(leaf), outer.find<GroupSwitches>());
}

TEST(Image, FillAmountStaysWithinZeroToOne) {
  registerClasses();
  const FieldInfo* written = ClassRegistry::byName("Image")->field("fillAmount");
  ASSERT_NE(written, nullptr);
  const struct { float given, kept; } cases[] = {{-0.5f, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.5f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    Image set, fromFile;
    set.setFillAmount(c.given);
    // Writes through the registered field as well as the setter, since both ways in must clamp:
    // -0.5 becomes 0 and 1.5 becomes 1.
    written->set(fromFile, FieldValue(c.given));
    EXPECT_FLOAT_EQ(set.fillAmount(), c.kept);
    EXPECT_FLOAT_EQ(fromFile.fillAmount(), c.kept);
  }
}

TEST(UiRect, PlacesRectanglesAgainstTheParentsAndTheScreen) {
  registerClasses();
  Scene scene("Ui");
  SceneObject& canvas = scene.create("Canvas");
  canvas.add<Canvas>();
  canvas.add<UiRect>();  // a canvas is the whole screen whatever its rectangle says
  SceneObject& panel = scene.create("Panel", &canvas);
  auto& panelRect = panel.add<UiRect>();
  panelRect.stretch();
  panelRect.offsetMin = {10, 20, 0};
  panelRect.offsetMax = {-10, -20, 0};
  SceneObject& group = scene.create("Group", &panel);  // no rectangle: passes the panel's through
  SceneObject& close = scene.create("Close", &group);
  auto& closeRect = close.add<UiRect>();
  // Both anchors sit on the parent's top right corner, so the offsets alone give the size. On 800
  // x 600 that corner is (790, 580), and offsets of -50 and -40 put the other corner at (740,
  // 540).
  closeRect.anchorMin = closeRect.anchorMax = {1, 1, 0};
  closeRect.offsetMin = {-50, -40, 0};
  closeRect.offsetMax = {0, 0, 0};
  closeRect.pivot = {1, 1, 0};

  EXPECT_EQ(canvas.find<UiRect>()->screenRect(800, 600), (ScreenRect{0, 0, 800, 600}));
  EXPECT_EQ(panelRect.screenRect(800, 600), (ScreenRect{10, 20, 790, 580}));
  EXPECT_EQ(closeRect.screenRect(800, 600), (ScreenRect{740, 540, 790, 580}));
  EXPECT_EQ(closeRect.screenRect(400, 300), (ScreenRect{340, 240, 390, 280}));

  // The parent's rectangle is the panel's, because Group has none. With the pivot at the top
  // right, that corner stays at (790, 580) and the rectangle grows left and down: 790 - 100 = 690,
  // 580 - 20 = 560.
  closeRect.setSize(panelRect.screenRect(800, 600), 100, 20);
  EXPECT_EQ(closeRect.screenRect(800, 600), (ScreenRect{690, 560, 790, 580}));
  EXPECT_TRUE(closeRect.screenRect(800, 600).contains(700, 570));
  EXPECT_FALSE(closeRect.screenRect(800, 600).contains(700, 550));
}

struct Menu {
  Menu() {
    // Has to come before the load, because the scene file uses UiProbe as well as the interface
    // classes.
    registerClasses();
    std::vector<SceneError> errors;
    auto scene = loadSceneFile(std::string(PROWL_TEST_FIXTURES) + "/ui/menu.yaml", "UiMenu", -1, {}, errors);
    for (const SceneError& e : errors) ADD_FAILURE() << e.text();
    if (scene) engine.activate(std::move(scene));
  }
  template <class T>
  T& at(std::string_view path) {
    SceneObject* o = engine.scene().findPath(path);
    T* t = o ? o->find<T>() : nullptr;
    // Throwing makes a wrong path or missing component fail the test with the path in its message,
    // instead of dereferencing null.
    if (!t) throw std::runtime_error("nothing at " + std::string(path));
    return *t;
  }
  Engine engine;
};

TEST(Button, BindingWithAReferenceArgumentReachesTheMethodWithThatPanelsGroup) {
  Menu menu;
  auto& probe = menu.at<UiProbe>("Flow");
  const struct {
    const char* button;
    const char* panel;
    // A count of 1 means the same click also reached hit(), besides opening the panel.
    int hits;
  } cases[] = {{"Canvas/Menu/OptionsButton", "Canvas/Options", 0},
               {"Canvas/Menu/CreditsButton", "Canvas/Credits", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Both rows share one probe, so what the previous click left must go first.
    probe.opened.clear();
    probe.hits = 0;
    EXPECT_TRUE(menu.at<Button>(c.button).click());
    ASSERT_EQ(probe.opened.size(), 1u);
    EXPECT_EQ(probe.opened[0], &menu.at<GroupSwitches>(c.panel));
    EXPECT_EQ(probe.hits, c.hits);
  }
  EXPECT_EQ(errorCount(), 0u);
}

TEST(Labels, DumpSectionListsActiveEnabledLabelsInSceneOrder) {
  Menu menu;
  EXPECT_EQ(labelsDump(menu.engine), R"([{"path":"Canvas/Menu/Title","text":"Prowl"}])");

  // Options starts inactive and Hint disabled, which kept both out of the first dump; findPath
  // still reaches them.
  menu.engine.scene().findPath("Canvas/Options")->setActive(true);
  menu.at<TextLabel>("Canvas/Menu/Title").setText("Hunt \"over\"");
  menu.at<TextLabel>("Canvas/Menu/Hint").setEnabled(true);
  // Hint comes before Heading although Options was switched on first: the order is the scene's,
  // not that of activation. Quotes inside a label's text come out escaped.
  EXPECT_EQ(labelsDump(menu.engine), R"([{"path":"Canvas/Menu/Title","text":"Hunt \"over\""},)"
                                     R"({"path":"Canvas/Menu/Hint","text":"tap to hunt"},)"
                                     R"({"path":"Canvas/Options/Heading","text":"Options"}])");
}

}  // namespace
}  // namespace prowl
