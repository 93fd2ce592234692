#pragma once

#include <QtGlobal>

namespace qm {

// A process-wide service. The runtime object built in main owns every service
// and installs each one here in a fixed order; the accessor functions of the
// program (GetDirManager and the like) hand out what is installed. Tests install
// their own instances with ServiceInstall. Only a plain pointer is static, so
// nothing runs before main or after it.
template <class T>
struct ServiceSlot
{
    static inline T* instance = nullptr;
};

template <class T>
T& service()
{
    if (!ServiceSlot<T>::instance)
        qFatal("A service was used before the runtime installed it: %s", Q_FUNC_INFO);
    return *ServiceSlot<T>::instance;
}

template <class T>
bool hasService()
{
    return ServiceSlot<T>::instance != nullptr;
}

// Installs an instance for the lifetime of this object and puts back whatever
// was installed before.
template <class T>
class ServiceInstall
{
public:
    explicit ServiceInstall(T& instance) : previous_(ServiceSlot<T>::instance)
    {
        ServiceSlot<T>::instance = &instance;
    }
    ~ServiceInstall() { ServiceSlot<T>::instance = previous_; }
    ServiceInstall(const ServiceInstall&) = delete;
    ServiceInstall& operator=(const ServiceInstall&) = delete;

private:
    T* previous_;
};

} // namespace qm
