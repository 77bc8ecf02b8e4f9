/*
 * Implements the connection shared by the Excel and Word add-in classes. The constructor registers
 * the host's connection callbacks and publishes the toolbar property and SetCompanyID.
 * OnConnection sets the globals, runs the startup checks, creates the toolbar object, hands it the
 * host application and builds its toolbar. OnBeginShutdown saves the toolbar preferences, and
 * OnDisconnection saves settings, clears the globals and tears the toolbar down. Both later calls
 * do nothing with the toolbar when OnConnection stopped before creating it.
 */
#include "TickmarkConnection.h"

#include "CTickmarkToolbar.h"
#include "modSharedCode.h"
#include "shared/branding.h"
#include "shared/interfaces.h"
#include "shared/officeaddin.h"

using namespace modSharedCode;

TickmarkConnection::TickmarkConnection(std::string className, int hostType)
    : DispatchBase(std::move(className)), hostType_(hostType) {
  using com::Args;
  using com::Variant;
  namespace I = interfaces::TickmarkConnection;
  // the host's add-in calls first, at slots 1 to 5, then the interface's members from slot 6
  OfficeAddIns::AddConnectionCalls(
      *this,
      {.onConnection = [this](const com::Object& app, long, const com::Object& inst) { OnConnection(app, inst); },
       .onDisconnection = [this] { OnDisconnection(); },
       .onStartupComplete = {},
       .onBeginShutdown = [this] { OnBeginShutdown(); }},
      1);
  // The interface is chosen by host type. The toolbar property returns whatever OnConnection
  // stored, which is an empty Variant before connection or after disconnection.
  com::Implement(*this, hostType == kHostExcel ? I::kExcelInterface : I::kWordInterface,
                 {
                     {I::CTickmarkToolbar, [this](Args&) { return m_TickmarkToolbar; }},
                     {I::SetCompanyID,
                      [](Args& a) {
                        basBranding::SetCompanyID(a.String(0));
                        return Variant();
                      }},
                 });
}

void TickmarkConnection::OnConnection(const com::Object& application, const com::Object& addInInst) {
  // The host type and save flag are set before the checks. A failing check returns before the
  // toolbar is created.
  g_nHostType = hostType_;
  g_bCanSaveConfig = true;
  if (!CheckFileSystemObject()) return;
  if (!InitTickmarks()) return;
  if (!CheckXMLParser()) return;
  // This object becomes the add-in instance's Object.
  addInInst.Set("Object", Me());
  g_sProgID = addInInst.Get("ProgID").ToString();
  g_objHostApp = application;
  com::Object toolbar = com::CreateObject("KZMTickmarks.CTickmarkToolbar");
  m_TickmarkToolbar = com::Variant(toolbar);
  // The host application is handed over under the property name that matches the host before
  // CreateTickmarkToolbar runs, so the toolbar is built with it in place.
  toolbar.Set(hostType_ == kHostExcel ? "m_App" : "m_WordApp", application);
  toolbar.Call("CreateTickmarkToolbar");
}

void TickmarkConnection::OnBeginShutdown() {
  // Preferences are saved only when a toolbar was created.
  if (!m_TickmarkToolbar.IsEmpty()) m_TickmarkToolbar.ToObject().Call("SetToolbarPrefs");
}

void TickmarkConnection::OnDisconnection() {
  if (!g_objConfig.IsNothing()) {
    // only the toolbar's settings go into the file as it is on disk: the other host's edits stay
    if (g_objHostApp.Get("Visible").ToBool() && g_bCanSaveConfig) SaveToolbarSettings();
    // The configuration is released after the optional save.
    g_objConfig = com::Object();
  }
  g_objHostApp = com::Object();
  g_objGUID = com::Object();
  if (!m_TickmarkToolbar.IsEmpty()) {
    com::Object toolbar = m_TickmarkToolbar.ToObject();
    // Teardown order: the button references go first, then the toolbar class, then the toolbar's
    // host reference, and finally this object's own reference.
    toolbar.Call("DestroyTickmarkButtonRefs");
    toolbar.Call("DestroyTickmarkToolbarClass");
    toolbar.Set(hostType_ == kHostExcel ? "m_App" : "m_WordApp", com::Object());
    m_TickmarkToolbar = com::Variant();
  }
}
