// The window's commands, each declared once: id, menu text, status text and tooltip,
// shortcut, who carries it out, whether its work runs on a worker, when it is enabled
// and what it does. The menus, the toolbar, the status bar and the dispatcher are all
// built from this table, so they cannot disagree.
#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>
#include <vector>

#include "views/CommandIds.h"

class CMainFrame;


enum class CommandOwner { Document, Graph, Frame };

struct CCommand {
  int id = 0;
  QString text;    // the menu entry
  QString prompt;  // the status-bar text; after "\n", the tooltip
  QKeySequence key;
  CommandOwner owner = CommandOwner::Frame;
  bool worker = false;  // its work runs on a worker thread behind the progress window
  // Empty: always enabled (the graph's own commands ask the graph).
  std::function<bool(const CMainFrame&)> enabled;
  // Empty for the graph's commands, which the graph view carries out.
  std::function<void(CMainFrame&)> run;
};

// Every command of the window, in no particular order.
const std::vector<CCommand>& CommandTable();
// The command of the id, or null.
const CCommand* FindCommand(int id);

// The order of the entries of each menu and of the toolbar; 0 is a separator.
extern const std::vector<int> kFileMenuLayout;
extern const std::vector<int> kViewMenuLayout;
extern const std::vector<int> kWindowMenuLayout;
extern const std::vector<int> kHelpMenuLayout;
extern const std::vector<int> kToolBarLayout;
