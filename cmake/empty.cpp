// A folder with no sources yet still makes a library.
