#pragma once

// Arms and disarms the failing file system (faultfs.c) linked into a program.

#ifdef __cplusplus
extern "C" {
#endif

// Reads the settings from the environment and starts counting calls.
void faultfs_arm(void);
// Stops counting; the number of calls counted since armed.
long faultfs_disarm(void);

#ifdef __cplusplus
}
#endif
