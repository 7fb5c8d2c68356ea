CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT);
        CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER,
            parent INTEGER, position INTEGER, title TEXT, guid TEXT);
        INSERT INTO moz_places VALUES (1, 'https://www.mozilla.org/', 'Mozilla'),
            (2, 'http://news.example/', 'News'), (3, 'place:sort=8&maxResults=10', NULL),
            (4, 'https://tagged.example/', 'Tagged page'), (5, 'javascript:void(0)', NULL);
        INSERT INTO moz_bookmarks VALUES
            (1, 2, NULL, 0, 0, '', 'root________'),
            (2, 2, NULL, 1, 0, 'menu', 'menu________'),
            (3, 2, NULL, 1, 1, 'toolbar', 'toolbar_____'),
            (4, 2, NULL, 1, 2, 'tags', 'tags________'),
            (5, 2, NULL, 1, 3, 'unfiled', 'unfiled_____'),
            (6, 2, NULL, 1, 4, 'mobile', 'mobile______'),
            (10, 1, 1, 3, 0, 'Mozilla', 'a1'),
            (11, 3, NULL, 3, 1, '', 'a2'),
            (12, 2, NULL, 3, 2, 'News', 'a3'),
            (13, 1, 2, 12, 0, 'News site', 'a4'),
            (14, 1, 3, 2, 0, 'Most visited', 'a5'),
            (15, 2, NULL, 4, 0, 'mytag', 'a6'),
            (16, 1, 4, 15, 0, NULL, 'a7'),
            (17, 1, 4, 5, 0, 'Tagged', 'a8'),
            (18, 1, 5, 6, 0, 'Script', 'a9');
