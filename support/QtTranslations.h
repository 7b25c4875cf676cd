#pragma once

class QCoreApplication;

// Loads Qt's own Korean translations (Debian's qt6-translations-l10n), so the
// standard dialogs and buttons (file dialog, message box details, context menus)
// speak the console's language whatever the computer's locale. Also makes
// Korean the default locale and Qt's own (non-native) file dialog the one used
// everywhere. Returns false, and leaves Qt's English texts, when the
// translations are not installed.
bool installQtTranslations(QCoreApplication& app);
