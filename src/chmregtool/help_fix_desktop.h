#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace qm {

// What the window asks of the desktop: a message, a file choice and a browser.
// The program uses SystemHelpFixDesktop; tests hand the window their own so that
// nothing waits for a person.
class HelpFixDesktop
{
public:
    virtual ~HelpFixDesktop() = default;
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // A message about something that was not done: with the warning sign.
    virtual void showFailure(QWidget* parent, const QString& text) { showMessage(parent, text); }
    // The full name of the chosen help file, or an empty text when cancelled.
    virtual QString chooseHelpFile(QWidget* parent, const QString& folder) = 0;
    virtual void openUrl(const QUrl& url) = 0;
};

class SystemHelpFixDesktop final : public HelpFixDesktop
{
public:
    void showMessage(QWidget* parent, const QString& text) override;
    void showFailure(QWidget* parent, const QString& text) override;
    QString chooseHelpFile(QWidget* parent, const QString& folder) override;
    void openUrl(const QUrl& url) override;
};

} // namespace qm
