/* Not used by the stand-in runtime: it draws nothing. */
