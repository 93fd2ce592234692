namespace qm { void settingsLibraryAnchor() {} }
