#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz harnesses into fuzz/corpus/<harness>/.

The seeds are committed; run this again after changing it. Besides ordinary answers each corpus
holds the hostile inputs that once hurt the game: the two PNGs whose chunk runs past the end of
the file (they hung the old decoder), and tiny files of other formats declaring huge pictures.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(harness, name, data):
    folder = os.path.join(HERE, "corpus", harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def ihdr(w, h, depth=8, colour=6, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, depth, colour, 0, 0, interlace))


def png(w, h, depth=8, colour=6, rows=None, extra=b"", interlace=0):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row_bytes = (w * channels * depth + 7) // 8
    if rows is None:
        rows = b"".join(b"\x00" + bytes((x * 7 + y * 13) & 0xFF for x in range(row_bytes))
                        for y in range(h))
    return (SIGNATURE + ihdr(w, h, depth, colour, interlace) + extra +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def adam7_rows(w, h, channels):
    """The scanlines of an interlaced 8-bit picture: each of the seven passes in turn."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
              (0, 1, 1, 2)]
    out = b""
    for x0, y0, dx, dy in passes:
        pw = max(0, (w - x0 + dx - 1) // dx)
        ph = max(0, (h - y0 + dy - 1) // dy)
        if pw == 0:
            continue
        for y in range(ph):
            out += b"\x00" + bytes(((x0 + x * dx) * 20 + (y0 + y * dy) * 3 + c * 50) & 0xFF
                                   for x in range(pw) for c in range(channels))
    return out


def pictures():
    # Ordinary pictures: RGBA, RGB, grey, a palette with transparency, 16 bits, interlaced.
    write("picture", "rgba-4x3.png", png(4, 3))
    write("picture", "rgb-5x2.png", png(5, 2, colour=2))
    write("picture", "grey-3x3.png", png(3, 3, colour=0))
    write("picture", "palette-trns-4x2.png",
          png(4, 2, colour=3, extra=chunk(b"PLTE", bytes(range(12))) + chunk(b"tRNS", b"\x00\x80"),
              rows=b"\x00\x00\x01\x00\x02" * 2))
    write("picture", "rgba16-2x2.png", png(2, 2, depth=16))
    write("picture", "interlaced-9x9.png", png(9, 9, colour=2, interlace=1, rows=adam7_rows(9, 9, 3)))
    write("picture", "text-chunk.png", png(2, 2, extra=chunk(b"tEXt", b"Comment\x00hello")))
    # The two hanging PNGs: signature, a valid 64x48 IHDR, then a chunk whose declared length
    # runs past the end of the file.
    write("picture", "hang-bkgd.png", SIGNATURE + ihdr(64, 48, colour=2) + struct.pack(">I", 6) + b"bKGD")
    write("picture", "hang-text.png",
          SIGNATURE + ihdr(64, 48, colour=2) + struct.pack(">I", 4096) + b"tEXtComment\x00abc")
    # Sizes far past any picture's: the header alone must refuse them.
    write("picture", "bomb-20000x20000.png", SIGNATURE + ihdr(20000, 20000) + chunk(b"IEND", b""))
    write("picture", "bomb-2000x2000.png", png(2000, 2000, colour=0, depth=1,
                                               rows=b"\x00" * (2000 * 251)))
    write("picture", "bomb-15-bytes.pbm", b"P4\n99999 99999\n")
    write("picture", "bomb-20000x20000.svg",
          '<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000">'
          '<rect width="100%" height="100%" fill="red"/></svg>')
    write("picture", "bomb-30000x30000.bmp",
          b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) +
          struct.pack("<IiiHHIIiiII", 40, 30000, 30000, 1, 24, 0, 0, 2835, 2835, 0, 0))
    write("picture", "bomb-65535x65535.pcx",
          bytes([10, 5, 1, 8]) + struct.pack("<HHHH", 0, 0, 65534, 65534) + bytes(53) +
          bytes([3]) + struct.pack("<H", 65535) + bytes(60))
    write("picture", "bomb-30000x30000.ppm", b"P6\n30000 30000\n255\n\x00\x00\x00")
    write("picture", "bomb-65535x65535.gif",
          b"GIF89a" + struct.pack("<HHBBB", 65535, 65535, 0, 0, 0) + b"," +
          struct.pack("<HHHHB", 0, 0, 65535, 65535, 0) + b"\x02\x02\x44\x01\x00;")
    write("picture", "bomb-30000x30000.xpm",
          '/* XPM */\nstatic char *bomb[] = {\n"30000 30000 1 1",\n". c #ff0000",\n".",\n};\n')
    write("picture", "not-a-picture.html", "<html><body>404 not found</body></html>")
    write("picture", "jpeg-header.jpg", b"\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")


def score_answers():
    ten = "".join(f"Player_{i}#Country_{i}#{1000 - i}<br/>" for i in range(10))
    write("score", "ten.txt", ten)
    write("score", "three.txt", "Ann#India#90<br/>Bo_Lee#United_Kingdom#80<br/>Cy#Peru#70<br/>")
    write("score", "empty.txt", "")
    write("score", "unclosed.txt", "Ann#India#90<br/>Bo#Chile")
    write("score", "hashes.txt", "#" * 4096)
    write("score", "breaks.txt", "<br/>" * 500)
    write("score", "submission-first.txt", "Ann#India#900#1<br/>")
    write("score", "submission-outside.txt", "Bo_Lee#United_Kingdom#1200#0<br/>")
    write("score", "submission-bad-rank.txt", "Ann#India#900#seven<br/>")
    write("score", "utf8.txt", "Zoë#Côte_d'Ivoire#12<br/>")


def xml_documents():
    promo = os.path.join(HERE, "..", "server", "content", "quillpond_app_content_v4", "promotion",
                         "appsdialog", "LargeAdsPromo", "getPromoDetails.xml")
    with open(promo, "rb") as f:
        write("xml", "promotion.xml", f.read())
    ads = os.path.join(HERE, "..", "server", "content", "admin", "status_files",
                       "get_ads_visibility_status.xml")
    with open(ads, "rb") as f:
        data = f.read()
        write("xml", "ad-configuration.xml", data)
        write("tags", "ad-configuration.xml", b"IsCheckUpdate\n" + data)
    lang = os.path.join(HERE, "..", "tests", "android", "data", "lang_Test.xml")
    with open(lang, "rb") as f:
        write("xml", "language.xml", f.read())
    write("xml", "entities-cdata.xml",
          '<?xml version="1.0"?><r><a>&lt;&amp;&#x41;&#66;</a><b><![CDATA[x<y]]></b><c/></r>')
    write("xml", "deep.xml", "<a>" * 200 + "x" + "</a>" * 200)
    write("xml", "two-roots.xml", "<a>1</a><b>2</b>")
    write("xml", "utf16.xml", "\ufeff<r><a>é</a></r>".encode("utf-16-le"))
    write("tags", "shown.txt", "ShowPerc\n<r><ShowPerc> 5 </ShowPerc></r>")
    write("tags", "first.txt", "IsCheckUpdate\n<IsCheckUpdate>1</IsCheckUpdate>")
    write("tags", "nested.txt", "a\n<r><a><a>x</a></a><a>y</a></r>")


def ad_answers():
    # The first byte picks the reader: 0 a house-ad network's creative answer, 1 the ad
    # configuration document.
    write("ads", "creative.txt", b"\x00picture /ads/creatives/google-banner.png\n"
          b"click https://store.example.com/apps/details?id=com.quillpond.skyhop\n")
    write("ads", "climbing.txt", b"\x00picture /ads/../etc/passwd\r\nclick x\n")
    write("ads", "unknown-line.txt", b"\x00picture /ads/a.png\nscript evil\n")
    ads = os.path.join(HERE, "..", "server", "content", "admin", "status_files",
                       "get_ads_visibility_status.xml")
    with open(ads, "rb") as f:
        write("ads", "configuration.xml", b"\x01" + f.read())
    write("ads", "priority.xml",
          b"\x01<r><IsCheckUpdate>1</IsCheckUpdate><GoogleFullAd>ca-app-pub-</GoogleFullAd>"
          b"<IsShowFB>1</IsShowFB><ISDelayFB>0</ISDelayFB><ShowPerc>5</ShowPerc>"
          b"<IsShowFBonStart>1</IsShowFBonStart><BannerPriority>admob</BannerPriority></r>")
    write("ads", "tags-first.xml", b"\x01<IsCheckUpdate>1</IsCheckUpdate><ShowPerc>5</ShowPerc>")


def settings_files():
    write("settings", "servers.toml",
          'score_server = "http://127.0.0.1:8080"\ncontent_server = "http://127.0.0.1:8081"\n'
          "http_total_timeout_ms = 5000\n")
    write("settings", "bad-type.toml", "http_max_bytes = \"lots\"\n")
    write("settings", "unknown.toml", "no_such_key = 1\n")
    write("settings", "table.toml", "[section]\nkey = [1, 2, {a = 3}]\n")
    write("settings", "strings.toml",
          'app_name = """multi\nline"""\nsupport_mail = \'literal@example.org\'\n')


def input_scripts():
    write("input", "swipe.txt", "3.5 click TimeButton\n4.0 click Time30Button\n"
          "4.5 click TimeAttackButton\n6.0 touch began 240 200\n6.1 touch ended 240 400\n")
    write("input", "all-kinds.txt", "# comment\n0.5 touch moved 1 2 3\n1 touch stationary 1 2\n"
          "1.5 touch cancelled 0 0 1\n2 back\n3 quit\n")
    write("input", "bad.txt", "x touch began\n1e400 back\n-1 quit\n1 touch began nan inf\n")


def server_queries():
    # One request target a line: the path and its query, as the server receives them.
    write("server", "top-ten.txt",
          "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_classic")
    write("server", "submission.txt",
          "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc&Gamecode=BasketBall_TimeAttack"
          "&Name=Bo_Lee&Country=United_Kingdom&Score=1200&junk=12.5")
    write("server", "flag.txt", "/CountryFlag/Getflag.aspx?country=United_Kingdom")
    write("server", "escapes.txt",
          "/score/TopTenScore.aspx?Gamecode=BasketBall_goal_attack&Name=%C3%A9%23&Country=%2&Score=+1")
    write("server", "repeated.txt", "/CountryFlag/Getflag.aspx?country=a&country=b&country")


if __name__ == "__main__":
    pictures()
    score_answers()
    xml_documents()
    ad_answers()
    settings_files()
    input_scripts()
    server_queries()
