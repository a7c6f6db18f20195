#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class WebPage;

// Loads the web view module and makes a page view with it; null, with the
// reason, when the module is missing or broken. The module is looked for
// where the package installs it beside the program, and in the build folder
// (plugins/ beside the program, or beside its parent folder for the tests).
// STRELLX_WEBVIEW_MODULE names the module file instead.
namespace WebPageLoader {
WebPage *create(QWidget *parent, QString *reason);
QStringList candidates();
} // namespace WebPageLoader
