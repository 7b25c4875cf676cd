#pragma once

class QFileDialog;

// Prepares a file dialog the way the console shows every one: Qt's own dialog
// (not the desktop's), whose texts come from Qt's Korean translations, with
// the sizes and dates of its detail view written in Korean whatever the
// computer's locale (Qt writes those two columns in the system's locale).
void PrepareKoreanFileDialog(QFileDialog& dialog);
