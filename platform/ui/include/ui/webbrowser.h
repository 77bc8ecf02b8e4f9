// The web browser control: shows a local HTML page (a Windows path or a file: address) or about:blank.
// It has no web engine: an http, https or ftp address (and any other scheme) cannot be shown and
// raises NavigateError; when the handler leaves Cancel false the browser shows its own error page.
// A local page that does not exist shows the error page too and completes, as a local navigation
// always does. Navigations complete as the control's do: Navigate returns at once and
// NavigateComplete2 or NavigateError follows from the message loop.
//
// By name: LocationURL (the address shown, "file:///C:/Folder/Page%20One.htm" for a local page),
// LocationName (the page's title, else its address), Busy (read-only); setting Navigate or
// Navigate2 navigates (for automation).
//
// Every navigation is recorded in <prefix>/browser/navigations.log, shared by the prefix's processes.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace ui {

class Control;

// NavigateError's status codes.
constexpr long kInetCannotConnect = -2146697212;     // INET_E_CANNOT_CONNECT
constexpr long kInetUnknownProtocol = -2146697203;   // INET_E_UNKNOWN_PROTOCOL

class WebBrowser {
 public:
  virtual ~WebBrowser() = default;
  virtual void Navigate(const std::string& url) = 0;
  void Navigate2(const std::string& url) { Navigate(url); }
  virtual std::string LocationURL() const = 0;
  // A user's click on a link of the page shown: href as written there, a relative one taken from the
  // page's own folder. Raises 5 when the page has no such link.
  virtual void FollowLink(const std::string& href) = 0;

  // NavigateComplete2(pDisp, URL): the address as the caller gave it.
  std::function<void(const std::string& url)> onNavigateComplete2;
  // NavigateError(pDisp, URL, Frame, StatusCode, Cancel).
  std::function<void(const std::string& url, const std::string& frame, long statusCode, bool& cancel)> onNavigateError;
};

// The browser behind a WebBrowser control; raises 13 (Type mismatch) for another control.
WebBrowser& WebBrowserOf(Control& control);

struct Navigation {
  std::string process;   // program title and pid, "Kitra[1234]"
  std::string control;   // "frmAllOfferings.webKZMKitra"
  std::string url;       // as given
  std::string location;  // LocationURL afterwards
  std::string outcome;   // "complete", "error" or "error cancelled"
  long statusCode = 0;   // NavigateError's, 0 for complete
};
std::vector<Navigation> ReadNavigations();
void ClearNavigations();

}  // namespace ui
