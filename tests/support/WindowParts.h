/*
 * Gives tests typed access to the main window's child widgets by looking each one up by object
 * name through Named, which throws std::logic_error when no child has that type and name. Each
 * accessor is a one-line wrapper for one part, and IntroPanels returns a list instead.
 * TWindowParts holds only a reference, so the window must outlive it; Parts builds one for use in
 * a single expression.
 */
#pragma once

#include "project/uProjectTree.h"
#include "workbench/uDocumentTabs.h"
#include "workbench/uFileBrowser.h"
#include "workbench/uHelpViewer.h"
#include "workbench/uIntroPanel.h"
#include "workbench/uLibraryList.h"
#include "workbench/uLogPanel.h"
#include "workbench/uProjectSearchPanel.h"
#include "workbench/uRibbon.h"

#include <QList>
#include <QListWidget>
#include <QMenu>
#include <QObject>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <stdexcept>
#include <string>

/// The main window's parts for tests, found by their object names: the window keeps them to
/// itself. A part that is not there throws, so a renamed part fails the test that needs it.
class TWindowParts {
public:
    explicit TWindowParts(const QObject& window) : FWindow(window) {}

    [[nodiscard]] QStackedWidget* nbMain() const { return Named<QStackedWidget>("nbMain"); }
    [[nodiscard]] QWidget* pgIntro() const { return Named<QWidget>("pgIntro"); }
    [[nodiscard]] QWidget* pgMain() const { return Named<QWidget>("pgMain"); }
    // Each accessor passes its own object name, which must equal the name the window gives that
    // widget.
    [[nodiscard]] THelpViewer* htmWelcome() const { return Named<THelpViewer>("htmWelcome"); }
    /// The start page's panels, top to bottom.
    [[nodiscard]] QList<TIntroPanel*> IntroPanels() const { return FWindow.findChildren<TIntroPanel*>(); }
    [[nodiscard]] TRibbon* tbMain() const { return Named<TRibbon>("tbMain"); }
    [[nodiscard]] QToolBar* ToolBar1() const { return Named<QToolBar>("ToolBar1"); }
    [[nodiscard]] QTabWidget* pcTools() const { return Named<QTabWidget>("pcTools"); }
    [[nodiscard]] QWidget* tsProject() const { return Named<QWidget>("tsProject"); }
    [[nodiscard]] TProjectTree* tvProject() const { return Named<TProjectTree>("tvProject"); }
    [[nodiscard]] QWidget* tsTemplates() const { return Named<QWidget>("tsTemplates"); }
    [[nodiscard]] TLibraryList* lvTemplates() const { return Named<TLibraryList>("lvTemplates"); }
    [[nodiscard]] QWidget* tsSnips() const { return Named<QWidget>("tsSnips"); }
    [[nodiscard]] TLibraryList* lvSnips() const { return Named<TLibraryList>("lvSnips"); }
    [[nodiscard]] TFileBrowser* tsBrowser() const { return Named<TFileBrowser>("tsBrowser"); }
    [[nodiscard]] TDocumentTabs* pcMDI() const { return Named<TDocumentTabs>("pcMDI"); }
    [[nodiscard]] TLogPanel* pnlOutput() const { return Named<TLogPanel>("pnlOutput"); }
    [[nodiscard]] QListWidget* lbReport() const { return Named<QListWidget>("lbReport"); }
    [[nodiscard]] TProjectSearchPanel* pnlSearch() const { return Named<TProjectSearchPanel>("pnlSearch"); }
    [[nodiscard]] QMenu* popMRU() const { return Named<QMenu>("popMRU"); }
    [[nodiscard]] QMenu* popNewMenu() const { return Named<QMenu>("popNewMenu"); }

    /// The window's part of type T named name.
    template <typename T> [[nodiscard]] T* Named(const char* name) const {
        // findChild searches all descendants by default and also requires the type to match, so a
        // renamed part and a part of another class both come back as nullptr.
        T* part = FWindow.findChild<T*>(QLatin1String(name));
        if (part == nullptr)
            throw std::logic_error(std::string("the window has no part named ") + name);
        return part;
    }

private:
    // A reference, not an owner: a TWindowParts used after its window is destroyed dangles.
    const QObject& FWindow;
};

// Returned by value, so calls read as Parts(window).pcMDI() without a named local.
[[nodiscard]] inline TWindowParts Parts(const QObject& window) {
    return TWindowParts(window);
}
