#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qm {

class TRzChildForm;

// Makes a screen with the given parent; the registry never owns what it makes.
using ScreenFactory = std::function<TRzChildForm*(QWidget* parent)>;

// The screens the program can create, by name ("CustomerForm", whose class
// is TCustomerForm). main fills it before the main window exists; a name
// nobody registered creates nothing, so the frame runs before every screen
// has been written.
class ScreenRegistry
{
public:
    void Register(const QString& name, ScreenFactory factory);
    bool IsRegistered(const QString& name) const;
    QStringList Names() const;

    // A new screen named `name` on the parent, or nullptr when the name is
    // not registered.
    TRzChildForm* Create(const QString& name, QWidget* parent) const;

    template <class Screen>
    void Register(const QString& name)
    {
        Register(name, [](QWidget* parent) -> TRzChildForm* { return new Screen(parent); });
    }

private:
    struct Entry
    {
        QString name;
        ScreenFactory factory;
    };
    QList<Entry> entries_;
};

} // namespace qm
