#pragma once

#include <QString>

class QWidget;

namespace qm {

class HelpViewer;

// The program's help file: beside the program, named after it with
// "_Guide.chm" in any case ("QMARK_Guide.chm" serves "Qmark"), else the web
// page "_Guide.html" shipped with the program. Whether it
// exists is decided once, when the runtime starts; without it every help
// request does nothing.
class HelpFile
{
public:
    // exeFolder ends in "/". viewer: what shows the file (not owned); null
    // uses the desktop's viewer.
    HelpFile(const QString& exeFolder, const QString& exeName, HelpViewer* viewer = nullptr);
    ~HelpFile();
    HelpFile(const HelpFile&) = delete;
    HelpFile& operator=(const HelpFile&) = delete;

    const QString& FileName() const { return fileName_; }
    bool HelpAvailable() const { return available_; }

    // The desktop viewer cannot jump to a topic, so a context opens the file
    // as the contents do; a context of 0 asks for nothing. When nothing on
    // the desktop can open the guide the user is told, with its file name.
    void ShowHelpContext(int context);
    void ShowHelpContents();

private:
    QString fileName_;
    bool available_ = false;
    HelpViewer* viewer_;
    HelpViewer* ownViewer_ = nullptr;
};

// The help context number of a window (0: none).
void SetHelpContext(QWidget* form, int context);
int HelpContext(const QWidget* form);

// Through the installed HelpFile; nothing when none is installed.
bool HelpAvailable();
void ShowHelpContext(int context);
void ShowHelpContents();

} // namespace qm
