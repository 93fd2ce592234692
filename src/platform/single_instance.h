#pragma once

#include <QString>

namespace qm {

// Tells whether another instance of the program runs on this computer for this
// user. The first instance holds a lock on a file in the user's runtime folder;
// the system drops the lock when the process ends, so a crashed instance never
// keeps the next one out.
class SingleInstance
{
public:
    // The lock file is folder + "/" + name + ".lock"; an empty folder means the
    // user's runtime folder ($XDG_RUNTIME_DIR, or a private folder Qt makes).
    explicit SingleInstance(QString name, QString folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this object now holds the lock (or held it already); false
    // when another instance holds it or the file cannot be opened.
    [[nodiscard]] bool acquire();
    void release();
    bool isHeld() const { return fd_ >= 0; }
    const QString& fileName() const { return fileName_; }

private:
    QString fileName_;
    int fd_ = -1;
};

} // namespace qm
