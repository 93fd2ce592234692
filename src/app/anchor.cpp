namespace qm { void appLibraryAnchor() {} }
