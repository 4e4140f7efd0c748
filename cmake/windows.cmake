# Windows: the zip of both programs and the runs under wine.
