// Undo and redo of the edits a user makes by hand: splitting a station by a rectangle,
// merging stations, typing a station's details and position, moving a marker and
// ticking or unticking stations. Every edit is one command over the document's own
// operation; an operation that is refused or changes nothing leaves no command.
// Loading and "Done" rebuild the project and start a new history.
#pragma once

#include <QUndoStack>
#include <memory>
#include <optional>

#include "model/Records.h"
#include "model/Stations.h"

class CTesselDoc;
struct CStationInput;
struct CStationEditState;

class CEditHistory {
 public:
  explicit CEditHistory(CTesselDoc& doc);
  ~CEditHistory();

  // The stack behind the Edit menu; its clean state is "saved".
  QUndoStack& Stack() { return stack_; }
  // How many edits can be taken back.
  static constexpr int kUndoLimit = 100;
  // Undo and redo; refused (false) while a marker is being dragged or with nothing to do.
  bool Undo();
  bool Redo();

  // The document's operations, recorded. Each answers as the operation does.
  bool SplitStation(int station, double yMax, double yMin, double xMin, double xMax);
  void MergeStations();
  void StoreStationInput(const CStationInput& input);
  void SelectChannel(int item, bool checked);

  // A marker drag: Begin remembers the station and its position (before the view parks
  // it out of sight), End drops it at the new position and refits it on a worker when
  // results are valid; a refused move leaves no command and puts back everything the
  // drag changed, as Cancel does.
  void BeginStationMove(int station);
  bool EndStationMove(const CDataGeo& position);
  void CancelStationMove();
  bool MoveInProgress() const { return moveStation_ >= 0; }
  int MovingStation() const { return moveStation_; }

  // A new project, a load or "Done": nothing before it can be undone.
  void Clear();
  // The project was written: this is the saved state.
  void MarkSaved();

 private:
  void Push(const char* text, std::shared_ptr<const CStationEditState> before);

  CTesselDoc& doc_;
  QUndoStack stack_;
  int moveStation_ = -1;
  std::unique_ptr<CStationEditState> moveBefore_;
};
