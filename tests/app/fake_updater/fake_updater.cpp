// A stand-in for the update library. Its answers come from the environment so
// that each test scripts them: QM_FAKE_CHECK holds the results of successive
// CheckForUpdates calls ("102,101"), QM_FAKE_INSTALL the result of
// InstallUpdates, and every call is appended to the file named by QM_FAKE_LOG,
// which also survives the library being unloaded and loaded again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int countCalls(const char* kind)
{
    const char* log = std::getenv("QM_FAKE_LOG");
    if (!log)
        return 0;
    FILE* f = std::fopen(log, "r");
    if (!f)
        return 0;
    char line[256];
    int n = 0;
    while (std::fgets(line, sizeof line, f))
        n += std::strncmp(line, kind, std::strlen(kind)) == 0 ? 1 : 0;
    std::fclose(f);
    return n;
}

void logCall(const char* text)
{
    if (const char* log = std::getenv("QM_FAKE_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(text, f);
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
}

int32_t scripted(const char* variable, int index)
{
    const char* script = std::getenv(variable);
    if (!script)
        return 255;
    int32_t value = 255;
    for (int i = 0; i <= index && *script; ++i) {
        value = int32_t(std::strtol(script, const_cast<char**>(&script), 10));
        if (*script == ',')
            ++script;
    }
    return value;
}

} // namespace

extern "C" {

int32_t CheckForUpdates(const char* product, void*, int32_t eight, uint16_t major, uint16_t minor, uint16_t release,
                        uint16_t build, const char* host, uint8_t country, const char* xml, int32_t* output)
{
    const int32_t result = scripted("QM_FAKE_CHECK", countCalls("check"));
    char line[1024];
    std::snprintf(line, sizeof line, "check %s %d %u.%u.%u.%u %s %u %s", product, eight, major, minor, release,
                  build, host, country, xml);
    logCall(line);
    *output = 7;
    return result;
}

int32_t InstallUpdates(const char* product, void*, int32_t a, int32_t b, int32_t c)
{
    char line[256];
    std::snprintf(line, sizeof line, "install %s %d %d %d", product, a, b, c);
    logCall(line);
    return scripted("QM_FAKE_INSTALL", 0);
}

void FilesWaitingToBeInstalled() {}

void InitDllApplication(void*)
{
    logCall("init");
}
}
