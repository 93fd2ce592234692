namespace qm { void masterdataLibraryAnchor() {} }
