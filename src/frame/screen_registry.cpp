/*
 * Keeps the factories in a list in order of registration and finds them by a case-sensitive search
 * on the name.
 */
#include "frame/screen_registry.h"

#include "frame/child_form.h"

namespace qm {

void ScreenRegistry::Register(const QString& name, ScreenFactory factory)
{
    // Registering a name again replaces its factory in place, so Names lists it once, at its old
    // position.
    for (Entry& e : entries_) {
        if (e.name == name) {
            e.factory = std::move(factory);
            return;
        }
    }
    entries_.append({name, std::move(factory)});
}

bool ScreenRegistry::IsRegistered(const QString& name) const
{
    for (const Entry& e : entries_)
        if (e.name == name)
            return true;
    return false;
}

QStringList ScreenRegistry::Names() const
{
    QStringList names;
    for (const Entry& e : entries_)
        names << e.name;
    return names;
}

TRzChildForm* ScreenRegistry::Create(const QString& name, QWidget* parent) const
{
    for (const Entry& e : entries_) {
        // An empty factory yields nullptr although IsRegistered says true.
        if (e.name == name && e.factory) {
            TRzChildForm* screen = e.factory(parent);
            if (screen)
                screen->setScreenName(name);
            return screen;
        }
    }
    return nullptr;
}

} // namespace qm
