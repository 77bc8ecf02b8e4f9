// Forms and controls: named controls with properties by name, pictures, the window lifecycle, the
// owner chain, modal showing driven by scripts, messages to windows.
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include "testing/temp_prefix.h"
#include "ui/app.h"
#include "ui/automation.h"
#include "ui/forms.h"
#include "ui/windows.h"
#include "ui_test_support.h"
#include "vb/error.h"
#include "vb/picture.h"
#include "win/files.h"

namespace {

using ui::ControlKind;
using ui::Form;

using ui_test::ErrorOf;

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called for its effect before any test builds a Form. The scripts queued by WhenShown are
    // cleared here and again in TearDown, so a script left by one test cannot fire in the next.
    ui::Application();
    ui::automation::ClearScripts();
  }
  void TearDown() override { ui::automation::ClearScripts(); }
  // Each test gets its own prefix. host() turns a Windows-style path such as C:\pics\About.bmp
  // into the file path under it, and the picture tests write their files there.
  testing_support::TempPrefix prefix;
};

// One row of the table: has says whether a control of kind answers to property.
struct PropertyCase {
  ControlKind kind;
  const char* property;
  bool has;
};

// The table mixes the case of property names ("caption", "PICTURE"), so lookup by name must ignore
// case. Every row checks two things: HasProperty agrees with has, and Get either succeeds (error
// 0) or raises 438 when the kind lacks the property.
TEST_F(Forms, ControlsHaveThePropertiesOfTheirKind) {
  Form f("frmProps");
  const PropertyCase cases[] = {
      {ControlKind::Label, "Caption", true},         {ControlKind::Label, "Text", false},
      {ControlKind::CommandButton, "Caption", true},  {ControlKind::CommandButton, "Value", true},
      {ControlKind::CommandButton, "Default", true},  {ControlKind::TextBox, "Caption", false},
      {ControlKind::TextBox, "Text", true},           {ControlKind::TextBox, "Locked", true},
      {ControlKind::Frame, "caption", true},          {ControlKind::PictureBox, "Caption", false},
      {ControlKind::PictureBox, "Picture", true},     {ControlKind::Image, "PICTURE", true},
      {ControlKind::CheckBox, "Value", true},         {ControlKind::OptionButton, "Caption", true},
      {ControlKind::ComboBox, "ListIndex", true},     {ControlKind::ListBox, "Caption", false},
      {ControlKind::ListBox, "Enabled", true},        {ControlKind::Label, "Tag", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each control gets a distinct name (c0, c1, ...), since a form refuses a second control whose
    // name differs only in case.
    ui::Control& control = f.AddControl(c.kind, "c" + std::to_string(n++));
    EXPECT_EQ(control.HasProperty(c.property), c.has) << ui::KindName(c.kind) << "." << c.property;
    // ErrorOf runs the lambda and returns the error number it raised, 0 when it raised none.
    long err = ErrorOf([&] { control.Get(c.property); });
    EXPECT_EQ(err, c.has ? 0 : 438) << ui::KindName(c.kind) << "." << c.property;
  }
}

TEST_F(Forms, PropertiesByNameRoundTripAndRefuseBadValues) {
  Form f("frmRoundTrip", "Caption");
  ui::Control& label = f.AddControl(ControlKind::Label, "lblA", "KZM & Co");
  ui::Control& check = f.AddControl(ControlKind::CheckBox, "chkA", "&Check");
  ui::Control& text = f.AddControl(ControlKind::TextBox, "txtA");
  // The same checks run once before Load and once after it, so properties must behave alike
  // whether or not the widgets exist yet.
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "loaded" : "not loaded");
    if (loaded) f.Load();
    // The string is built with an explicit length of 12 so the embedded NUL and the bytes after it
    // are kept. The round trip must return all 12 bytes, with "&&" left untouched.
    label.Let("caption", std::string("ZM&&R \0bytes", 12));
    EXPECT_EQ(label.Get("Caption").ToString(), std::string("ZM&&R \0bytes", 12));
    text.Let("Text", "hello");
    EXPECT_EQ(text.Text(), "hello");
    label.Let("Enabled", false);
    EXPECT_FALSE(label.Get("enabled").ToBool());
    label.Let("Enabled", true);
    // Name refuses a run-time Let with 383. A CheckBox Value of 3 is refused with 380, and an
    // unknown property with 438.
    EXPECT_EQ(ErrorOf([&] { label.Let("Name", "x"); }), 383);
    EXPECT_EQ(ErrorOf([&] { check.Let("Value", 3); }), 380);
    EXPECT_EQ(ErrorOf([&] { label.Let("Nonsense", 1); }), 438);
  }
  // Lookup by operator[] ignores case but returns the name as it was given. An unknown name raises
  // 730.
  EXPECT_EQ(f["LBLA"].Name(), "lblA");
  EXPECT_EQ(ErrorOf([&] { f["missing"]; }), 730);
  // "LblA" differs from "lblA" only in case, so it counts as a duplicate and raises 5.
  EXPECT_EQ(ErrorOf([&] { f.AddControl(ControlKind::Label, "LblA"); }), 5);
  std::vector<std::string> names;
  // Controls() yields the controls in the order they were added.
  for (ui::Control* c : f.Controls()) names.push_back(c->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"lblA", "chkA", "txtA"}));
}

// The QLabel shows the caption with "&&" reduced to "&" and a lone "&" before a character dropped.
// A trailing "&" stays, and markup is shown as plain text. With UseMnemonic false the text is
// shown raw.
TEST_F(Forms, LabelsTakeOutTheirAccessKeyAsVbLabelsDo) {
  struct Case {
    const char* caption;
    bool useMnemonic;
    const char* shown;
  };
  const Case cases[] = {
      {"ZM&&R's Kitra", true, "ZM&R's Kitra"},   {"Look &in:", true, "Look in:"},
      {"cash && cash", true, "cash & cash"},     {"Trailing &", true, "Trailing &"},
      {"<b>not bold</b>", true, "<b>not bold</b>"}, {"ZM&&R &menu", false, "ZM&&R &menu"},
  };
  Form f("frmMnemonic");
  ui::Control& l = f.AddControl(ControlKind::Label, "lblA");
  f.Load();
  // The cast is checked only after Load, because the label's widget is inspected once the form has
  // been loaded.
  auto* q = qobject_cast<QLabel*>(l.widget());
  ASSERT_NE(q, nullptr);
  // UseMnemonic starts as true before any Let.
  EXPECT_TRUE(l.Get("UseMnemonic").ToBool());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    l.Let("UseMnemonic", c.useMnemonic);
    l.SetCaption(c.caption);
    EXPECT_EQ(q->text().toStdString(), c.shown);
    EXPECT_EQ(l.Caption(), c.caption);  // the property keeps the ampersands
  }
  // UseMnemonic belongs to labels only, so a CommandButton raises 438 for it.
  EXPECT_EQ(ErrorOf([&] { f.AddControl(ControlKind::CommandButton, "cmdA").Get("UseMnemonic"); }), 438);
}

// Controls draw in MS Sans Serif 8 by default. SetFont on a loaded form changes its existing
// controls. SetFont before any control is added applies to the controls added later. An empty font
// name raises 380.
TEST_F(Forms, FormsDrawInMsSansSerif8UnlessTheyNameAFont) {
  Form f("frmFont");
  ui::Control& l = f.AddControl(ControlKind::Label, "lblA", "Text");
  f.Load();
  EXPECT_EQ(l.Get("FontName").ToString(), "MS Sans Serif");
  EXPECT_EQ(l.Get("FontSize").ToDouble(), 8.0);
  f.SetFont("Tahoma", 8);
  EXPECT_EQ(l.Get("FontName").ToString(), "Tahoma");
  Form g("frmFontAtDesign");
  g.SetFont("Tahoma", 10);
  ui::Control& m = g.AddControl(ControlKind::Label, "lblB", "Text");
  g.Load();
  EXPECT_EQ(m.Get("FontName").ToString(), "Tahoma");
  EXPECT_EQ(m.Get("FontSize").ToDouble(), 10.0);
  EXPECT_EQ(ErrorOf([&] { g.SetFont("", 8); }), 380);
}

// Press acts as a user would: it runs OnClick and flips a CheckBox's Value on each press, firing
// Click both times. An OptionButton clears only the others in its own container. A disabled or
// hidden control refuses with 5 and fires no click.
TEST_F(Forms, PressActsAsAUserAndRefusesDisabledControls) {
  Form f("frmPress");
  ui::Control& frame1 = f.AddControl(ControlKind::Frame, "fra1");
  ui::Control& frame2 = f.AddControl(ControlKind::Frame, "fra2");
  ui::Control& o1 = f.AddControl(ControlKind::OptionButton, "opt1", "One", &frame1);
  ui::Control& o2 = f.AddControl(ControlKind::OptionButton, "opt2", "Two", &frame1);
  ui::Control& o3 = f.AddControl(ControlKind::OptionButton, "opt3", "Three", &frame2);
  ui::Control& check = f.AddControl(ControlKind::CheckBox, "chk");
  ui::Control& button = f.AddControl(ControlKind::CommandButton, "cmd", "Go");
  int clicks = 0, checkClicks = 0;
  button.OnClick([&] { ++clicks; });
  check.OnClick([&] { ++checkClicks; });
  f.Load();
  button.Press();
  EXPECT_EQ(clicks, 1);
  check.Press();
  EXPECT_EQ(check.Get("Value").ToLong(), 1);
  check.Press();
  EXPECT_EQ(check.Get("Value").ToLong(), 0);
  EXPECT_EQ(checkClicks, 2);
  // Trace: opt3 is set in fra2. Then opt1 and opt2 are pressed in fra1, and opt2 clears opt1. opt3
  // stays set because fra2 is a separate group.
  o3.Press();
  o1.Press();
  o2.Press();
  EXPECT_FALSE(o1.Get("Value").ToBool());
  EXPECT_TRUE(o2.Get("Value").ToBool());
  EXPECT_TRUE(o3.Get("Value").ToBool());  // another container's group
  button.SetEnabled(false);
  EXPECT_EQ(ErrorOf([&] { button.Press(); }), 5);
  button.SetEnabled(true);
  button.SetVisible(false);
  EXPECT_EQ(ErrorOf([&] { button.Press(); }), 5);
  EXPECT_EQ(clicks, 1);
  // The button is still hidden here, yet FireClick runs the handler: it skips the checks that
  // Press makes.
  button.FireClick();  // code calling the handler
  EXPECT_EQ(clicks, 2);
}

// Items added before Load survive it. ListIndex starts at -1. Setting it to 1 selects "Extended"
// and fires Click once. Index 2 equals ListCount and is refused with 380. ListCount is read-only
// (383). Clear empties both the list and Text.
TEST_F(Forms, ListControls) {
  Form f("frmList");
  ui::Control& combo = f.AddControl(ControlKind::ComboBox, "cboPackages");
  int clicks = 0;
  combo.OnClick([&] { ++clicks; });
  combo.AddItem("Core Package");
  combo.AddItem("Extended");
  f.Load();
  EXPECT_EQ(combo.Get("ListCount").ToLong(), 2);
  EXPECT_EQ(combo.ListIndex(), -1);
  combo.Let("ListIndex", 1);
  EXPECT_EQ(combo.Text(), "Extended");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ErrorOf([&] { combo.Let("ListIndex", 2); }), 380);
  EXPECT_EQ(ErrorOf([&] { combo.Let("ListCount", 2); }), 383);
  combo.Clear();
  EXPECT_EQ(combo.ListCount(), 0);
  EXPECT_EQ(combo.Text(), "");
}

TEST_F(Forms, PicturesFromIconAndBitmapFiles) {
  // One 16 x 16 red image is saved twice, as BMP and as ICO. A third file holds plain text and is
  // used for the bad-picture case.
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  std::string bmp = prefix.host("C:\\pics\\About.bmp");
  std::string ico = prefix.host("C:\\pics\\Kitra.ico");
  prefix.writeHostFile(prefix.host("C:\\pics\\bad.bmp"), "not a picture");
  ASSERT_TRUE(image.save(QString::fromStdString(bmp), "BMP"));
  ASSERT_TRUE(image.save(QString::fromStdString(ico), "ICO"));

  // The path differs in case from the saved file's name and still loads, so picture paths match
  // without regard to case.
  ui::Picture b = ui::LoadPicture("c:\\PICS\\about.bmp");
  ASSERT_TRUE(b);
  EXPECT_EQ(b.type(), ui::Picture::Bitmap);
  EXPECT_EQ(b.width(), 16);
  ui::Picture i = ui::LoadPicture("C:\\pics\\Kitra.ico");
  ASSERT_TRUE(i);
  EXPECT_EQ(i.type(), ui::Picture::Icon);
  // Every loaded picture has its own nonzero handle, and PictureFromHandle maps the handle back to
  // the same picture while that picture lives.
  EXPECT_NE(i.handle(), 0);
  EXPECT_NE(i.handle(), b.handle());
  EXPECT_EQ(ui::PictureFromHandle(i.handle()), i);
  // gone keeps the handle of a picture destroyed at the end of the block. After that the handle
  // must resolve to Nothing.
  std::int32_t gone;
  {
    ui::Picture temp = ui::LoadPicture("C:\\pics\\Kitra.ico");
    gone = temp.handle();
  }
  EXPECT_TRUE(ui::PictureFromHandle(gone).isNothing());
  // An empty path yields Nothing without an error. A missing file raises 53 and unreadable content
  // raises 481.
  EXPECT_TRUE(ui::LoadPicture("").isNothing());
  EXPECT_EQ(ErrorOf([] { ui::LoadPicture("C:\\pics\\missing.bmp"); }), 53);
  EXPECT_EQ(ErrorOf([] { ui::LoadPicture("C:\\pics\\bad.bmp"); }), 481);

  Form f("frmPic");
  ui::Control& box = f.AddControl(ControlKind::PictureBox, "picBox");
  // The Picture property takes a picture handle as a number. A handle that matches no live
  // picture, such as 12345, is refused with 380.
  box.Let("Picture", static_cast<int>(b.handle()));
  EXPECT_EQ(box.GetPicture(), b);
  EXPECT_EQ(ErrorOf([&] { box.Let("Picture", 12345); }), 380);
  // The icon is set before Load, and the window carries it once the form loads.
  f.Let("Icon", static_cast<int>(i.handle()));
  EXPECT_EQ(f.Icon(), i);
  f.Load();
  EXPECT_FALSE(f.widget()->windowIcon().isNull());
}


// The form's pictures and VB's LoadPicture read a file alike: the format from the content, the
// same failures.
TEST_F(Forms, PicturesOfFormsAndOfLoadPictureAgree) {
  // Every file here holds a 12 x 9 image. The .bmp file holds ICO data and the .ico file holds PNG
  // data, so the expected types show that the format comes from the content and not from the
  // extension.
  QImage image(12, 9, QImage::Format_RGB32);
  image.fill(Qt::blue);
  // QImage::save does not create folders, so C:\pics is made before the saves.
  ASSERT_TRUE(win::CreateDirectory("C:\\pics"));
  ASSERT_TRUE(image.save(QString::fromStdString(prefix.host("C:\\pics\\icon-named.bmp")), "ICO"));
  ASSERT_TRUE(image.save(QString::fromStdString(prefix.host("C:\\pics\\png-named.ico")), "PNG"));
  ASSERT_TRUE(image.save(QString::fromStdString(prefix.host("C:\\pics\\whole.bmp")), "BMP"));
  std::string whole;
  // The whole BMP is read back through its Windows-style path so the cut copy starts from the same
  // bytes.
  ASSERT_TRUE(win::ReadFileBytes("C:\\pics\\whole.bmp", &whole));
  // Dropping the last 40 bytes cuts into the pixel data at the end of the file, so both loaders
  // must refuse it with 481.
  prefix.writeHostFile(prefix.host("C:\\pics\\cut.bmp"), whole.substr(0, whole.size() - 40));
  struct Case {
    const char* path;
    int error;  // 0: a picture of the file's 12 x 9 pixels
    int type;
  } cases[] = {
      {"C:\\pics\\icon-named.bmp", 0, ui::Picture::Icon},
      {"C:\\pics\\png-named.ico", 0, ui::Picture::Bitmap},
      {"c:\\PICS\\WHOLE.BMP", 0, ui::Picture::Bitmap},
      {"C:\\pics\\cut.bmp", 481, 0},
      {"C:\\pics\\missing.bmp", 53, 0},
      {"C:\\no such folder\\x.bmp", 76, 0},
      {"C:\\pics", 53, 0},
  };
  // Both loaders must raise the same error for each path. For the loadable ones, the type, the
  // size and the recorded path must also agree.
  for (const Case& c : cases) {
    EXPECT_EQ(c.error, ErrorOf([&] { ui::LoadPicture(c.path); })) << c.path;
    EXPECT_EQ(c.error, ErrorOf([&] { vb::LoadPicture(c.path); })) << c.path;
    if (c.error) continue;
    ui::Picture form = ui::LoadPicture(c.path);
    win::StdPicture ole = vb::LoadPicture(c.path);
    EXPECT_EQ(c.type, form.type()) << c.path;
    EXPECT_EQ(c.type, ole.Type()) << c.path;
    EXPECT_EQ(12, form.width()) << c.path;
    EXPECT_EQ(9, form.height()) << c.path;
    EXPECT_EQ(ole.Path(), form.path()) << c.path;
  }
}
TEST_F(Forms, LifecyclePublishesTheWindowAndRunsEventsInOrder) {
  // Reading hWnd loads the form, running Load, but leaves the window hidden. The window is
  // registered under the class KitraForm and can be found by its caption.
  std::vector<std::string> events;
  Form f("frmLife", "Life Caption");
  f.onLoad = [&] { events.push_back("Load"); };
  f.onActivate = [&] { events.push_back("Activate"); };
  // Returning false lets the unload go ahead. This Unload comes from code and reports mode 1.
  f.onQueryUnload = [&](int mode) {
    events.push_back("QueryUnload" + std::to_string(mode));
    return false;
  };
  f.onUnload = [&] { events.push_back("Unload"); };
  ui::HWND h = f.hWnd();  // loads
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_TRUE(ui::IsWindow(h));
  EXPECT_FALSE(ui::IsWindowVisible(h));
  EXPECT_EQ(ui::GetWindowText(h), "Life Caption");
  EXPECT_EQ(ui::GetClassName(h), "KitraForm");
  EXPECT_EQ(ui::FindWindow(std::nullopt, std::string_view("Life Caption")), h);
  f.Show();
  // A Load on an already loaded form adds no second Load event, as the final event list shows.
  f.Load();  // once only
  EXPECT_TRUE(ui::IsWindowVisible(h));
  f.SetCaption("Changed");
  EXPECT_EQ(ui::GetWindowText(h), "Changed");
  EXPECT_TRUE(f.Unload());
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_FALSE(ui::IsWindow(h));
  EXPECT_EQ(events, (std::vector<std::string>{"Load", "Activate", "QueryUnload1", "Unload"}));
}

TEST_F(Forms, QueryUnloadCanRefuseAndTheUserCloseReportsItsMode) {
  Form f("frmRefuse");
  int lastMode = -1;
  bool refuse = true;
  // Returning true refuses the unload. The mode shows who asked for it.
  f.onQueryUnload = [&](int mode) {
    lastMode = mode;
    return refuse;
  };
  ui::HWND h = f.hWnd();
  f.Show();
  // WM_CLOSE counts as the user closing the form, so QueryUnload sees vbFormControlMenu and the
  // refusal keeps the form loaded.
  ui::SendMessage(h, ui::WM_CLOSE, 0, 0);
  EXPECT_EQ(lastMode, ui::vbFormControlMenu);
  EXPECT_TRUE(f.IsLoaded());
  EXPECT_FALSE(f.Unload());
  refuse = false;
  // With refuse now false, the driver's Close unloads the form and destroys its window.
  ui::automation::FormDriver(f).Close();
  EXPECT_FALSE(f.IsLoaded());
  EXPECT_FALSE(ui::IsWindow(h));
}

// A modal Show blocks until the form hides. Meanwhile the script registered for "FRMASK" runs,
// which shows that script names ignore case. The script types text and presses OK, OK hides the
// form, and Show returns. The form is still loaded but no longer modal, and the script has been
// used up.
TEST_F(Forms, ModalShowRunsTheScriptAndReturnsWhenHidden) {
  Form dialog("frmAsk", "Question");
  ui::Control& text = dialog.AddControl(ControlKind::TextBox, "Text1");
  ui::Control& ok = dialog.AddControl(ControlKind::CommandButton, "cmdOk", "OK");
  ok.OnClick([&] { dialog.Hide(); });
  std::string seenCaption;
  ui::automation::WhenShown("FRMASK", [&](ui::automation::FormDriver& d) {
    seenCaption = d.Caption();
    EXPECT_TRUE(d.IsVisible());
    EXPECT_TRUE(dialog.IsModal());
    d.SetText("Text1", "typed");
    d.Press("cmdOk");
  });
  dialog.Show(ui::vbModal);
  EXPECT_EQ(seenCaption, "Question");
  EXPECT_EQ(text.Text(), "typed");
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(dialog.IsLoaded());
  EXPECT_FALSE(dialog.IsModal());
  EXPECT_EQ(ui::automation::PendingScripts(), 0u);
  // Shown modeless it cannot be shown modally on top of itself.
  dialog.Show();
  EXPECT_EQ(ErrorOf([&] { dialog.Show(ui::vbModal); }), 400);
}

// Outer's script presses cmdOpen, which shows inner modally with outer as owner. Inner's script
// checks the owner and presses OK, which unloads inner. Then cmdClose unloads outer, and that ends
// outer's modal Show. Events: outer activates, loses activation to inner, and activates again when
// inner closes.
TEST_F(Forms, NestedModalFormsAndActivation) {
  std::vector<std::string> events;
  Form outer("frmOuter", "Outer");
  Form inner("frmInner", "Inner");
  outer.onActivate = [&] { events.push_back("outer+"); };
  outer.onDeactivate = [&] { events.push_back("outer-"); };
  inner.onActivate = [&] { events.push_back("inner+"); };
  ui::Control& open = outer.AddControl(ControlKind::CommandButton, "cmdOpen");
  ui::Control& close = outer.AddControl(ControlKind::CommandButton, "cmdClose");
  inner.AddControl(ControlKind::CommandButton, "cmdOk").OnClick([&] { inner.Unload(); });
  open.OnClick([&] { inner.Show(ui::vbModal, outer.hWnd()); });
  close.OnClick([&] { outer.Unload(); });
  ui::automation::WhenShown("frmOuter", [](ui::automation::FormDriver& d) {
    d.Press("cmdOpen");  // returns when the inner form has closed
    d.Press("cmdClose");
  });
  ui::automation::WhenShown("frmInner", [&](ui::automation::FormDriver& d) {
    EXPECT_EQ(ui::GetWindowOwner(d.hwnd()), outer.hWnd());
    d.Press("cmdOk");
  });
  outer.Show(ui::vbModal);
  EXPECT_FALSE(outer.IsLoaded());
  EXPECT_EQ(events, (std::vector<std::string>{"outer+", "outer-", "inner+", "outer+"}));
}

// The window system may hand the activation to a window that a modal form blocks (a late focus
// event, a click on it): the blocked form stays inactive, and the modal one is not activated again.
TEST_F(Forms, AFormBehindAModalFormIsNotActivatedByTheWindowSystem) {
  std::vector<std::string> events;
  Form outer("frmOuter", "Outer"), inner("frmInner", "Inner");
  // The same handlers go on both forms, each recording its tag with "+" for Activate and "-" for
  // Deactivate.
  for (auto [form, tag] : {std::pair{&outer, "outer"}, std::pair{&inner, "inner"}}) {
    form->onActivate = [&events, tag] { events.push_back(tag + std::string("+")); };
    form->onDeactivate = [&events, tag] { events.push_back(tag + std::string("-")); };
  }
  inner.AddControl(ControlKind::CommandButton, "cmdOk").OnClick([&] { inner.Unload(); });
  outer.Show();
  ui::automation::WhenShown("frmInner", [&](ui::automation::FormDriver& d) {
    // Activation is pushed to the blocked outer form and then back to inner, with events processed
    // after each push. The expected list shows that neither push adds an event.
    outer.widget()->activateWindow();
    ui::DoEvents();
    inner.widget()->activateWindow();
    ui::DoEvents();
    d.Press("cmdOk");
  });
  inner.Show(ui::vbModal, outer.hWnd());
  EXPECT_EQ(events, (std::vector<std::string>{"outer+", "outer-", "inner+", "outer+"}));
  // outer was shown modeless, so it is unloaded here to leave no window behind.
  outer.Unload();
}

// What a Show may do while a form shows modally: nested modal forms, but no modeless form (401) and
// no second modal show of a visible form (400); dialogs of C++ libraries are outside VB's rule.
TEST_F(Forms, ShowingWhileAModalFormIsDisplayed) {
  // act runs inside the modal dialog's script. err is the error act must raise. otherShown is
  // whether other must be visible afterwards; for a case that also expects an error, it is shown
  // modeless beforehand.
  struct Case {
    const char* what;
    std::function<void(Form& dialog, Form& other)> act;
    long err;
    bool otherShown;
  } cases[] = {
      {"a modeless form", [](Form&, Form& other) { other.Show(ui::vbModeless); }, 401, false},
      {"a modeless form by Visible", [](Form&, Form& other) { other.Let("Visible", true); }, 401, false},
      {"a form shown modeless before", [](Form&, Form& other) { other.Show(ui::vbModeless); }, 401, true},
      {"a modal form over it",
       [](Form&, Form& other) {
         ui::automation::WhenShown("frmOther", [](ui::automation::FormDriver& d) { d.Close(); });
         other.Show(ui::vbModal);
       },
       0, false},
      {"itself modeless", [](Form& dialog, Form&) { dialog.Show(ui::vbModeless); }, 0, false},
      {"itself modally again", [](Form& dialog, Form&) { dialog.Show(ui::vbModal); }, 400, false},
      {"a modeless form once the modal one hid itself",
       [](Form& dialog, Form& other) {
         // Once the dialog has hidden itself it no longer counts as displayed modally, so the
         // modeless Show goes through.
         dialog.Hide();
         other.Show(ui::vbModeless);
       },
       0, true},
      {"a library dialog modeless",
       [](Form&, Form& other) {
         other.SetLibraryDialog(true);
         other.Show(ui::vbModeless);
       },
       0, true},
  };
  for (const Case& c : cases) {
    Form dialog("frmModal"), other("frmOther");
    // Only the "shown modeless before" case has both an error and otherShown. Its 401 shows that
    // even an already visible modeless form cannot be shown again while a modal one is displayed.
    if (c.otherShown && c.err) other.Show(ui::vbModeless);
    long err = -1;
    // The script hides the dialog after act so the modal Show returns whatever act did, and the
    // next case starts clean.
    ui::automation::WhenShown("frmModal", [&](ui::automation::FormDriver&) {
      err = ErrorOf([&] { c.act(dialog, other); });
      dialog.Hide();
    });
    dialog.Show(ui::vbModal);
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_EQ(other.Visible(), c.otherShown) << c.what;
    EXPECT_FALSE(dialog.IsModal()) << c.what;
  }
  // A modal dialog of a library does not hold VB forms back.
  Form library("frmLibrary"), form("frmForm");
  // A library dialog shown modally does not block a VB form: form.Show() raises nothing and the
  // form stays visible.
  library.SetLibraryDialog(true);
  long err = -1;
  ui::automation::WhenShown("frmLibrary", [&](ui::automation::FormDriver&) {
    err = ErrorOf([&] { form.Show(); });
    library.Hide();
  });
  library.Show(ui::vbModal);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(form.Visible());
}

// While a modal form is displayed the user reaches only it: the forms behind it, its owner among
// them, take no click until it closes.
TEST_F(Forms, FormsBehindAModalFormTakeNoClicks) {
  // Expected errors in order: main is blocked while outer is modal (5), and outer itself takes the
  // click (0). While inner is up, main and inner's owner outer are both blocked (5, 5). After
  // inner closes, outer takes the click again (0), and after outer hides, main does too (0).
  Form main("frmMain"), outer("frmOuterDialog"), inner("frmInnerDialog");
  int mainClicks = 0, outerClicks = 0;
  main.AddControl(ControlKind::CommandButton, "cmdMain").OnClick([&] { ++mainClicks; });
  outer.AddControl(ControlKind::CommandButton, "cmdOuter").OnClick([&] { ++outerClicks; });
  outer.AddControl(ControlKind::CommandButton, "cmdOpen").OnClick([&] { inner.Show(ui::vbModal, outer.hWnd()); });
  inner.AddControl(ControlKind::CommandButton, "cmdClose").OnClick([&] { inner.Hide(); });
  main.Show();
  std::vector<long> errors;
  // Records Press's error for each attempt, 0 when the click went through.
  auto press = [&](Form& f, const char* control) { errors.push_back(ErrorOf([&] { f[control].Press(); })); };
  ui::automation::WhenShown("frmOuterDialog", [&](ui::automation::FormDriver& d) {
    press(main, "cmdMain");
    press(outer, "cmdOuter");
    d.Press("cmdOpen");  // returns when the inner form has closed
    press(outer, "cmdOuter");
    outer.Hide();
  });
  ui::automation::WhenShown("frmInnerDialog", [&](ui::automation::FormDriver& d) {
    press(main, "cmdMain");
    press(outer, "cmdOuter");
    d.Press("cmdClose");
  });
  outer.Show(ui::vbModal);
  press(main, "cmdMain");
  EXPECT_EQ(errors, (std::vector<long>{5, 0, 5, 5, 0, 0}));
  EXPECT_EQ(mainClicks, 1);
  EXPECT_EQ(outerClicks, 2);
}

// A modal form counts as modal from its first Activate; once shown, a modeless form may follow.
TEST_F(Forms, AModalFormIsModalInItsActivateEvent) {
  // Inside the first Activate of a modal Show, IsModal is already true and a modeless Show raises
  // 401. Hide then ends the modal Show, and afterwards the other form shows freely.
  Form dialog("frmActivate"), other("frmLater");
  long err = -1;
  bool modal = false;
  dialog.onActivate = [&] {
    modal = dialog.IsModal();
    err = ErrorOf([&] { other.Show(); });
    dialog.Hide();
  };
  dialog.Show(ui::vbModal);
  EXPECT_TRUE(modal);
  EXPECT_EQ(err, 401);
  EXPECT_FALSE(dialog.IsModal());
  other.Show();
  EXPECT_TRUE(other.Visible());
}

// Refresh (Repaint) draws the form's controls at once with what they hold; the event loop is not
// run meanwhile.
TEST_F(Forms, RefreshDrawsNowWhatTheControlsHold) {
  // Refresh on a form never shown draws nothing and raises nothing. The filter records the label's
  // text at each paint. It returns false so painting still happens.
  Form f("frmBusy", "Busy");
  ui::Control& label = f.AddControl(ControlKind::Label, "lblStep", "Step 1");
  f.Refresh();  // not shown: nothing to draw, no error
  f.Show();
  // Pending first paints are processed before the filter goes on, so they do not appear in texts.
  ui::DoEvents();
  struct Painted : QObject {
    std::vector<std::string> texts;
    bool eventFilter(QObject* o, QEvent* e) override {
      // The static_cast holds because the filter is installed only on the label's QLabel.
      if (e->type() == QEvent::Paint) texts.push_back(static_cast<QLabel*>(o)->text().toStdString());
      return false;
    }
  } painted;
  QLabel* widget = qobject_cast<QLabel*>(label.widget());
  ASSERT_NE(widget, nullptr);
  widget->installEventFilter(&painted);
  label.SetCaption("Step 2");
  // SetCaption alone only schedules a paint for the event loop. Refresh must then paint "Step 2"
  // at once without running the loop.
  EXPECT_TRUE(painted.texts.empty());  // only asked for until the loop runs
  f.Refresh();
  EXPECT_EQ(painted.texts, std::vector<std::string>{"Step 2"});
  label.SetCaption("Step 3");
  f.Repaint();
  EXPECT_EQ(painted.texts.back(), "Step 3");
  // The filter comes off while painted still lives, since painted is destroyed before the form
  // declared above it.
  widget->removeEventFilter(&painted);
  f.Hide();
  f.Repaint();
}

TEST_F(Forms, OwnerChainAndWindowMessages) {
  Form a("frmA", "A"), b("frmB", "B"), c("frmC", "C");
  // b has no window yet, so the owner set here must take effect when b.hWnd() creates it. c is
  // loaded first, so its owner is set on a window that already exists.
  b.SetOwner(a.hWnd());
  c.Load();
  c.SetOwner(b.hWnd());  // after the window exists
  EXPECT_EQ(static_cast<ui::HWND>(ui::GetWindowLong(c.hWnd(), ui::GWL_HWNDPARENT)), b.hWnd());
  EXPECT_EQ(static_cast<ui::HWND>(ui::GetWindowLong(b.hWnd(), ui::GWL_HWNDPARENT)), a.hWnd());
  // a has no owner, so GWL_HWNDPARENT reads 0.
  EXPECT_EQ(ui::GetWindowLong(a.hWnd(), ui::GWL_HWNDPARENT), 0);

  ui::Picture pic = ui::DrawnPicture(8, 8, "x");
  // WM_SETICON carries a picture handle, and the form's Icon becomes that picture.
  ui::SendMessage(a.hWnd(), ui::WM_SETICON, ui::ICON_BIG, pic.handle());
  EXPECT_EQ(a.Icon(), pic);
  const char* title = "New title";
  // WM_SETTEXT passes a pointer to the text as the lparam and changes both Caption and the window
  // text.
  ui::SendMessage(a.hWnd(), ui::WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(title));
  EXPECT_EQ(a.Caption(), "New title");
  EXPECT_EQ(ui::GetWindowText(a.hWnd()), "New title");
  // A message sent to handle 0 reaches no form and returns 0.
  EXPECT_EQ(ui::SendMessage(0, ui::WM_SETTEXT, 0, reinterpret_cast<std::intptr_t>(title)), 0);
}

TEST_F(Forms, DriverFindsFormsByNameOrCaption) {
  // Find matches either the form's name, without regard to case, or its caption. ControlNames
  // keeps the order in which the controls were added. ForWindow drives the form through its
  // handle.
  Form f("frmFind", "Locate Template");
  f.AddControl(ControlKind::Label, "lbl", "Find What:");
  f.AddControl(ControlKind::TextBox, "Text1");
  f.Show();
  auto byName = ui::automation::FormDriver::Find("FRMFIND");
  auto byCaption = ui::automation::FormDriver::Find("Locate Template");
  EXPECT_EQ(byName.hwnd(), byCaption.hwnd());
  EXPECT_EQ(byName.ControlNames(), (std::vector<std::string>{"lbl", "Text1"}));
  EXPECT_EQ(byName.Caption("lbl"), "Find What:");
  EXPECT_EQ(byName.GetForm("Caption").ToString(), "Locate Template");
  auto viaWindow = ui::automation::FormDriver::ForWindow(f.hWnd());
  viaWindow.SetText("Text1", "x");
  EXPECT_EQ(f["Text1"].Text(), "x");
  f.Unload();
  // After Unload, Find raises 91, and a driver obtained earlier reports the form as not loaded.
  EXPECT_EQ(ErrorOf([] { ui::automation::FormDriver::Find("frmFind"); }), 91);
  EXPECT_FALSE(byName.IsLoaded());
}

}  // namespace
