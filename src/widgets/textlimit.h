#pragma once

class QLineEdit;

// Limits a line edit to the length of the database field it fills, in UTF-16
// units as the field counts them. Typed, pasted and set texts are cut between
// whole characters: an emoji that would be halved at the limit is left out,
// and the field holds no NUL character (see TextFormat::storableText).
void limitTextLength(QLineEdit *edit, int length);
