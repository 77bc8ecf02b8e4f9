// The command-bar model behind the COM objects: bars holding controls, popups holding their bar.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "office/command_bars.h"

namespace office::detail {

struct Bar;
class BarObject;
class ControlsObject;
class ControlObject;

struct Control {
  int type = msoControlButton;
  int id = 1;
  std::string caption, tag, onAction, parameter, tooltip, shortcut, description;
  std::string action;  // the built-in action's name ("" for custom controls)
  bool enabled = true, visible = true, beginGroup = false, builtIn = false, temporary = false;
  int state = msoButtonUp, style = msoButtonAutomatic, faceId = 0;
  std::string face, mask;    // pasted face and mask (DIB bytes)
  bool deleted = false;      // gone for good: removed from its bar
  bool sessionDeleted = false;  // deleted with Temporary:=True: gone now, back in the next session
  std::weak_ptr<Bar> parent;
  std::shared_ptr<Bar> popup;  // msoControlPopup: the bar it opens
  std::weak_ptr<ControlObject> object;

  bool gone() const { return deleted || sessionDeleted; }
};

struct Bar {
  std::string name, nameLocal;
  int type = msoBarTypeNormal;
  int position = msoBarTop;
  bool visible = true, enabled = true, builtIn = false, temporary = false;
  bool deleted = false;
  bool listed = true;  // in the CommandBars collection
  int left = 0, top = 0, width = 0, height = 26, protection = msoBarNoProtection;
  std::vector<std::shared_ptr<Control>> controls;  // gone ones included until saved
  std::weak_ptr<Control> owner;                     // the popup whose bar this is
  std::weak_ptr<BarObject> object;
  std::weak_ptr<ControlsObject> controlsObject;

  // The controls the collection shows, in order.
  std::vector<std::shared_ptr<Control>> live() const;
};

// Criteria of FindControl; unset fields match anything.
struct FindCriteria {
  bool hasType = false, hasId = false, hasTag = false;
  int type = 0, id = 0;
  std::string tag;
  bool visibleOnly = false;
  bool recursive = false;
};

struct Model : std::enable_shared_from_this<Model> {
  Host host = Host::Word;
  CommandBarsHooks hooks;
  std::vector<std::shared_ptr<Bar>> bars;  // listed bars, in collection order
  bool editMode = false;
  bool ended = false;
  std::function<void()> changedListener;
  std::vector<std::pair<int, std::function<void()>>> listeners;  // AddChangedListener
  int nextListener = 1;
  std::vector<std::pair<int, CommandBars::Locator>> locators;  // AddLocator
  std::weak_ptr<com::Dispatch> collection;

  // Item lookups ("&" removed, ignoring case). nullptr when missing.
  std::shared_ptr<Bar> findBar(std::string_view name) const;
  static std::shared_ptr<Control> findControl(const Bar& bar, std::string_view caption);
  std::shared_ptr<Control> find(const Bar& bar, const FindCriteria& c) const;
  std::shared_ptr<Control> findAll(const FindCriteria& c) const;
  // Enabled as the user and the objects see it (cell edit mode disables 210 and 1733).
  bool effectiveEnabled(const Control& c) const;
  // Whether a click on the control does anything (see CommandBarsHooks::hasBuiltIn).
  bool doesSomething(const Control& c) const;
  // Deletes a control (its popup bar with it); temporary: for this session only.
  void deleteControl(const std::shared_ptr<Control>& c, bool temporary);
  void deleteBar(const std::shared_ptr<Bar>& b);
  // A change: customized hook and the changed listener.
  void changed(bool customize = true);
  // End of the host: every temporary bar and control goes.
  void dropTemporary();

  // COM objects (one per model item while referenced).
  com::Object barObject(const std::shared_ptr<Bar>& b);
  com::Object controlsObject(const std::shared_ptr<Bar>& b);
  com::Object controlObject(const std::shared_ptr<Control>& c);
  com::Object collectionObject();

  // Clicks and popups (the user's).
  bool click(const std::shared_ptr<Control>& c);
  bool openPopup(const std::shared_ptr<Control>& c);
  // The Click event to every button object of controls with c's Tag.
  bool raiseClick(const std::shared_ptr<Control>& c, const std::string& onlyAddIn);
  std::shared_ptr<Control> resolve(const std::vector<std::string>& path) const;
  // A control's path as the views give it: the top bar's name, then the captions down to it.
  static std::vector<std::string> pathOf(const Control& c);
};

// "&" removed, lower case.
std::string CaptionKey(std::string_view caption);
// Whether a bar and everything above a control is there and usable.
bool Reachable(const Control& c);
bool BarReachable(const Bar& b);
// The face and mask of a button from the clipboard ("Toolbar Button Face", "Toolbar Button Mask");
// false when there is no face.
bool ReadButtonFace(std::string* face, std::string* mask);

// The built-in bars of a host (fresh model items).
std::vector<std::shared_ptr<Bar>> BuiltInBars(Host host);
// A built-in control by Id for Controls.Add(Id:=n); false when the host has none with that Id.
bool BuiltInControlById(Host host, int id, Control* out);

// Settings file: write the non-temporary state; read it (false and no change when it is not valid).
std::string SerializeBars(const std::vector<std::shared_ptr<Bar>>& bars);
bool ParseBars(const std::string& text, std::vector<std::shared_ptr<Bar>>* bars);

}  // namespace office::detail
