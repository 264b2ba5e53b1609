inherited Form1: TForm1 [2]
  I8 = -5
  I16 = 300
  I32 = 70000
  I64 = 5000000000
  Ext = 1.5
  Str = 'it''s'#13#10
  Id = clBtnFace
  No = False
  Yes = True
  Data = {00FF7F}
  Style = [fsBold, fsItalic]
  Ptr = nil
  Var = Null
  Items = <
    item
      Width = 1
    end
    item [4]
      Text = 'x'
    end>
  Sng = 0.25s
  Money = -12.5c
  When = 36526.5d
  Wide = 'h'#8364'llo'#55357#56832
  Dbl = 0.1r
  List = (1 'two' (3))
  inline Frame1: TFrame1
    object Label1: TLabel
    end
  end
end
