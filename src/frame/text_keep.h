#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qm {

class TMsgAsHint;

// The company file holds text as Windows-1252: a character outside it would
// be saved as "?". The fields whose text goes into the company file say so
// while the user types, and a dialog refuses OK while one of them holds such
// a character, so nothing is stored changed without a word.

// Marks the text fields inside area (line edits, plain-text edits and the
// edits of editable combo boxes, also those made later, such as a grid's
// cell editor) as stored in the company file. A widget inside can be marked
// false again (a search box). The first call starts the watch as the user
// types.
void MarkStoredText(QWidget* area, bool stored = true);
bool IsStoredTextField(const QWidget* field);

// The field's text: a line edit's, a plain-text edit's; empty for others.
QString FieldText(const QWidget* field);

// What the user is told about the characters a field cannot keep.
QString UnkeptCharactersText(const QStringList& characters);

// On OK: the first stored field inside root (in focus order) that holds a
// character the company file cannot keep is brought forward (its tab page
// made current), gets the focus and the hint naming the characters; false
// then, and the caller stores nothing. True when every field can be kept.
[[nodiscard]] bool CheckStoredText(QWidget* root, TMsgAsHint& hint);

} // namespace qm
