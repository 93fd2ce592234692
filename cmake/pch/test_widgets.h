// Precompiled for the test programs of the layers with windows.
#pragma once
#include "widgets.h"
#include "test.h"
#ifdef __cplusplus
#include <QSignalSpy>
#include <QTest>
#endif
