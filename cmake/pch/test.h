// Precompiled for the test programs.
#pragma once
#include "core.h"
#ifdef __cplusplus
#include <QTemporaryDir>
#include <gtest/gtest.h>
#endif
