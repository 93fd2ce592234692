namespace qm { void chmregtoolLibraryAnchor() {} }
