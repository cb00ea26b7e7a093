// Placeholder so a folder without classes still forms a library.
