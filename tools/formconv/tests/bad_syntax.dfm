object Form1: TForm1
  Left = 192
  Top 107
end
